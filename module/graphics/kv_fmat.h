// The renderer's float matrix: a 3x3 rotation part and a translation.
#pragma once

struct CKvFVec {
  float x, y, z;
};

struct CKvFMat {
  float m[3][3];
  CKvFVec t;
  // Copies the nine rotation values, then the translation.
  static void Copy(CKvFMat* destination, const CKvFMat* source);
};
