// imagebench: decodes generated PNG and JPEG images through the engine's
// readers (host runtime, API table, module side) and through libpng and
// libjpeg directly, and times the image scaler and mip levels against plain
// loops; prints the time of each and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <malloc.h>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "core/api/api_table.h"
#include "core/compression/compression.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/switchboard/switchboard.h"
#include "engine/geom/kv_image_scaler.h"
#include "engine/image/kv_image.h"
#include "engine/image/kv_image_mip.h"
#include "tests/engine_image/image_file_writers.h"
#include "tool_args.h"

const char* AppApiBind(const AppApiTable* table);

namespace {

// A photo-like picture: smooth gradients with a little noise.
Bytes MakePicture(u32 width, u32 height, u32 channels) {
  Bytes texels;
  u32 noise = 12345;
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      u8 jitter = u8((noise >> 16) & 7);
      texels.push_back(u8(x * 255 / width + jitter));
      texels.push_back(u8(y * 255 / height + jitter));
      texels.push_back(u8((x + y) * 127 / (width + height) + jitter));
      if (channels == 4) texels.push_back(u8(128 + ((x ^ y) & 127)));
    }
  return texels;
}

// A PNG with every row under the "sub" filter, as image editors mostly write
// them, its data split into 8 KB "IDAT" chunks as common encoders do.
Bytes WritePng(const Bytes& texels, u32 width, u32 height, u32 channels) {
  Bytes filtered;
  const u32 row = width * channels;
  for (u32 y = 0; y < height; ++y) {
    filtered.push_back(1);  // sub
    const u8* src = texels.data() + size_t(y) * row;
    for (u32 i = 0; i < row; ++i) filtered.push_back(u8(src[i] - (i >= channels ? src[i - channels] : 0)));
  }
  return WritePngRaw(width, height, 8, channels == 4 ? 6 : 2, filtered, 8192);
}

// A 256-colour palette picture (dithered gradients), its rows unfiltered as
// encoders leave palette images.
Bytes WritePalettePng(u32 width, u32 height) {
  Bytes rows;
  u32 noise = 777;
  for (u32 y = 0; y < height; ++y) {
    rows.push_back(0);
    for (u32 x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      rows.push_back(u8(x * 200 / width + y * 55 / height + ((noise >> 16) & 3)));
    }
  }
  std::vector<Rgba> palette = MakePalette(256);
  Bytes plte;
  for (const Rgba& c : palette) plte.insert(plte.end(), {c.r, c.g, c.b});
  return InsertPngChunk(WritePngRaw(width, height, 8, 3, rows, 8192), "PLTE", plte);
}

Bytes WriteJpeg(const Bytes& texels, u32 width, u32 height) {
  Picture picture{width, height, {}};
  for (size_t i = 0; i + 2 < texels.size(); i += 3) picture.texels.push_back({texels[i], texels[i + 1], texels[i + 2], 255});
  return WriteJpeg(picture, 85, false);
}

// The engine's decode; with a picture given, its last texel must have come through.
bool EngineDecode(Bytes& file, u32 width, const Bytes* picture = nullptr, u32 channels = 3) {
  vktFile* handle = vktFileOpenFromMemory(file.data(), s32(file.size()));
  if (handle == nullptr) return false;
  CKvImage image;
  image.ReadFile(handle, nullptr, 0, nullptr, 0);
  vktFileClose(handle);
  if (image.mTexels == nullptr || image.mWidth != width) return false;
  if (picture == nullptr) return true;
  const u32 bytes = image.BytesPerColour();
  const u8* last = image.mTexels + size_t(image.mHeight - 1) * image.mPitch + size_t(width - 1) * bytes;
  return std::memcmp(last, picture->data() + picture->size() - channels, 3) == 0;
}

// channels 1: a palette image read as indices and its colour map, the
// engine's own output for such files.
bool LibpngDecode(const Bytes& file, u32 channels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
  image.format = channels == 1 ? PNG_FORMAT_RGB_COLORMAP : channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  Bytes out(PNG_IMAGE_SIZE(image));
  Bytes colourMap(channels == 1 ? PNG_IMAGE_COLORMAP_SIZE(image) : 0);
  bool ok = png_image_finish_read(&image, nullptr, out.data(), 0, colourMap.empty() ? nullptr : colourMap.data()) != 0;
  png_image_free(&image);
  return ok;
}

bool LibjpegDecode(const Bytes& file) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  Bytes out(size_t(info.output_width) * info.output_height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.data() + size_t(info.output_scanline) * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

template <typename F>
double MillisecondsPer(int rounds, F decode) {
  if (!decode()) return -1;  // warm-up, and a check that it decodes at all
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i)
    if (!decode()) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// The two decoders take turns, round after round, and each keeps its best
// time: on a busy machine the best of several runs is the one least disturbed.
template <typename E, typename B>
void BestOfBoth(int rounds, E engine, B baseline, double* engineBest, double* baselineBest) {
  *engineBest = *baselineBest = -1;
  if (!engine() || !baseline()) return;  // warm-up, and a check that both decode
  double e = 1e30, b = 1e30;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!engine()) return;
    auto middle = std::chrono::steady_clock::now();
    baseline();
    auto end = std::chrono::steady_clock::now();
    e = std::min(e, std::chrono::duration<double, std::milli>(middle - start).count());
    b = std::min(b, std::chrono::duration<double, std::milli>(end - middle).count());
  }
  *engineBest = e;
  *baselineBest = b;
}

void Report(const char* what, double engine, double baseline, const char* baselineName) {
  if (engine < 0) {
    std::printf("%-32s the engine could not decode it: %s\n", what, vktCompressionGetErrorString());
    return;
  }
  std::printf("%-32s engine %8.3f ms   %-13s %8.3f ms   ratio %.2f\n", what, engine, baselineName, baseline,
              engine / baseline);
}

// Plain reference loops for the scaler and the mip level: the same work with
// no generality, as a compiler would make of the obvious code.
void ReferenceResize(const u32* src, u32 sw, u32 sh, u32* dst, u32 dw, u32 dh) {
  for (u32 y = 0; y < dh; ++y)
    for (u32 x = 0; x < dw; ++x) {
      float fx = float(x) * (sw - 1) / (dw - 1), fy = float(y) * (sh - 1) / (dh - 1);
      u32 x0 = u32(fx), y0 = u32(fy), x1 = x0 + 1 < sw ? x0 + 1 : x0, y1 = y0 + 1 < sh ? y0 + 1 : y0;
      float ax = fx - x0, ay = fy - y0;
      u32 out = 0;
      for (int s = 0; s < 24; s += 8) {
        float a = float((src[y0 * sw + x0] >> s) & 255), b = float((src[y0 * sw + x1] >> s) & 255);
        float c = float((src[y1 * sw + x0] >> s) & 255), d = float((src[y1 * sw + x1] >> s) & 255);
        out |= u32((a + (b - a) * ax) * (1 - ay) + (c + (d - c) * ax) * ay) << s;
      }
      dst[y * dw + x] = out;
    }
}

void ReferenceHalve(const u8* src, u32 width, u32 height, u8* dst) {
  for (u32 y = 0; y < height / 2; ++y)
    for (u32 x = 0; x < width / 2; ++x)
      for (u32 c = 0; c < 4; ++c) {
        const u8* p = src + (size_t(2 * y) * width + 2 * x) * 4 + c;
        dst[(size_t(y) * (width / 2) + x) * 4 + c] = u8((p[0] + p[4] + p[width * 4] + p[width * 4 + 4]) / 4);
      }
}

// The same 2x2 box for 16-bit texels: unpack by shifts, average, pack.
template <u32 RS, u32 RB, u32 GS, u32 GB, u32 BS, u32 BB, u32 AS, u32 AB>
void ReferenceHalve16(const u8* src, u32 width, u32 height, u8* dst) {
  const u16* in = reinterpret_cast<const u16*>(src);
  u16* out = reinterpret_cast<u16*>(dst);
  auto channel = [](u32 v, u32 shift, u32 bits) { return (v >> shift) & ((1u << bits) - 1); };
  for (u32 y = 0; y < height / 2; ++y)
    for (u32 x = 0; x < width / 2; ++x) {
      const u16* p = in + size_t(2 * y) * width + 2 * x;
      const u32 q[4] = {p[0], p[1], p[width], p[width + 1]};
      u32 r = 0, g = 0, b = 0, a = 0;
      for (u32 v : q) {
        r += channel(v, RS, RB);
        g += channel(v, GS, GB);
        b += channel(v, BS, BB);
        if (AB) a += channel(v, AS, AB);
      }
      out[size_t(y) * (width / 2) + x] = u16((r / 4) << RS | (g / 4) << GS | (b / 4) << BS | (AB ? (a / 4) << AS : 0));
    }
}
void ReferenceHalve565(const u8* src, u32 width, u32 height, u8* dst) {
  ReferenceHalve16<11, 5, 5, 6, 0, 5, 0, 0>(src, width, height, dst);
}
void ReferenceHalve4444(const u8* src, u32 width, u32 height, u8* dst) {
  ReferenceHalve16<12, 4, 8, 4, 4, 4, 0, 4>(src, width, height, dst);
}

void ScalerAndMipBench() {
  const u32 width = 512, height = 512;
  Bytes picture = MakePicture(width, height, 4);
  std::vector<u32> pixels(size_t(width) * height), out(700 * 700);
  std::memcpy(pixels.data(), picture.data(), picture.size());
  KvScalerImage source{width, height, pixels.data()}, destination{700, 700, out.data()};
  double engine = MillisecondsPer(10, [&] { KvImageResize(source, destination); return true; });
  double baseline = MillisecondsPer(10, [&] { ReferenceResize(pixels.data(), width, height, out.data(), 700, 700); return true; });
  Report("resize 512 -> 700", engine, baseline, "plain loop");

  // Mip level 1: the general unpack/pack path ("before") and MakeMipLevel with
  // its per-format loops ("after"), each against a plain 2x2 box loop.
  struct MipCase {
    const char* name;
    u32 format;
    void (*plain)(const u8*, u32, u32, u8*);
  } mipCases[] = {{"ABGR_8888", ABGR_8888, ReferenceHalve},
                  {"RGB_565", RGB_565, ReferenceHalve565},
                  {"RGBA_4444", RGBA_4444, ReferenceHalve4444}};
  for (const MipCase& c : mipCases) {
    CKvImage image;
    image.SetFormat(c.format);
    image.SetWidth(u16(width));
    image.SetHeight(u16(height));
    image.SetBuffers(picture.data(), 0, nullptr);  // the picture's bytes, read in this format
    Bytes level(size_t(width) * height);
    CKvImage half;
    image.MakeMipLevel(half, 1, level.data(), u32(level.size()), false);
    const double plain = MillisecondsPer(10, [&] { c.plain(picture.data(), width, height, level.data()); return true; });
    const double general = MillisecondsPer(10, [&] {
      KvMipAverageGeneral(image, half, 2, 2, false);
      return true;
    });
    const double made = MillisecondsPer(10, [&] {
      CKvImage out;
      return image.MakeMipLevel(out, 1, level.data(), u32(level.size()), false);
    });
    char label[64];
    std::snprintf(label, sizeof label, "mip 1 of 512 %s general", c.name);
    Report(label, general, plain, "plain loop");
    std::snprintf(label, sizeof label, "mip 1 of 512 %s fast", c.name);
    Report(label, made, plain, "plain loop");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: imagebench   (no arguments)";
  tool_args::HelpCheck(argc, argv, usage);
  tool_args::AtMost(argc, argv, 0, usage);
  // A heap that is given back to the system after one round and taken again in
  // the next would time page faults, not decoding: keep what was once taken.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  ThreadRecordCreate();
  ErrorDepthRaise();
  if (FileInit() != 0) return 1;
  SubsystemMarkOn(SUBSYS_FILE);
  if (CompressionInit() == 0) SubsystemMarkOn(SUBSYS_COMPRESSION);
  AppApiTable table{};
  if (ApiTableBuild(&table) != 0 || AppApiBind(&table) != nullptr) return 1;

  struct Size {
    u32 width, height;
    int rounds;
  } sizes[] = {{256, 256, 60}, {1024, 768, 20}};
  for (const Size& size : sizes) {
    char label[64];
    for (u32 channels : {3u, 4u}) {
      Bytes picture = MakePicture(size.width, size.height, channels);
      Bytes png = WritePng(picture, size.width, size.height, channels);
      std::snprintf(label, sizeof label, "PNG %ux%u %s", size.width, size.height, channels == 4 ? "RGBA" : "RGB");
      double engine, baseline;
      BestOfBoth(
          size.rounds, [&] { return EngineDecode(png, size.width, &picture, channels); },
          [&] { return LibpngDecode(png, channels); }, &engine, &baseline);
      Report(label, engine, baseline, "libpng");
    }
    {
      Bytes png = WritePalettePng(size.width, size.height);
      std::snprintf(label, sizeof label, "PNG %ux%u palette", size.width, size.height);
      double engine, baseline;
      BestOfBoth(
          size.rounds, [&] { return EngineDecode(png, size.width); }, [&] { return LibpngDecode(png, 1); }, &engine,
          &baseline);
      Report(label, engine, baseline, "libpng");
    }
    Bytes jpeg = WriteJpeg(MakePicture(size.width, size.height, 3), size.width, size.height);
    std::snprintf(label, sizeof label, "JPEG %ux%u", size.width, size.height);
    double engine = MillisecondsPer(size.rounds, [&] { return EngineDecode(jpeg, size.width); });
    double baseline = MillisecondsPer(size.rounds, [&] { return LibjpegDecode(jpeg); });
    Report(label, engine, baseline, "libjpeg-turbo");
  }
  ScalerAndMipBench();
  ApiTableRelease(&table);
  FileTerminate();
  ThreadRecordRelease();
  return 0;
}
