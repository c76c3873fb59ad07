/*
 * Copies a matrix value by value; copying onto itself changes nothing.
 */
#include "graphics/kv_fmat.h"

void CKvFMat::Copy(CKvFMat* destination, const CKvFMat* source) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) destination->m[r][c] = source->m[r][c];
  destination->t = source->t;
}
