// The framework renderer on the engine renderer: every sprite run becomes one
// quad-list draw from vertex streams in the engine's per-frame data cache,
// with a scratch material carrying the run's texture and alpha mode; every
// text item is one quad-list draw per glyph page with that page's material
// (in pieces when a draw is longer than the renderer's index list).
#pragma once

#include "krappcore/render/krIRenderer.h"

class CKvMaterial;
class CKvTexture;
class CKvZrFont;
class krCTextRenderData;

class krCRenderer : public krIRenderer {
 public:
  krCRenderer(s32 maxSprites, s32 maxMaterialChanges) : krIRenderer(maxSprites, maxMaterialChanges) {}
  ~krCRenderer() override = default;

  void projectionSet(float nearPlane, float farPlane, float fieldOfView) override;
  void lightAdd(const std::shared_ptr<krCLight>& light) override;
  void lightRemove(const std::shared_ptr<krCLight>& light) override;
  void spriteRunsDraw(s32 firstRun, s32 lastRun) override;
  void textRunsDraw(s32 firstRun, s32 lastRun) override;

  // Engine draw calls of the last batch.
  s32 drawCallsGet() const { return mDrawCalls; }

  // One engine draw as it goes out, for tools that redraw a frame by other
  // means (the level benchmark's bare loop): the streams live until the
  // frame's end.
  struct DrawRecord {
    const CKvTexture* texture = nullptr;  // null: untextured
    u32 alphaMode = 0;                    // the material's (KvAlphaMode)
    const float* positions = nullptr;     // x, y in pixels per vertex
    const float* uvs = nullptr;           // u, v per vertex
    const u32* colours = nullptr;         // one colour word per vertex
    s32 vertices = 0;                     // four a quad
  };
  using DrawRecorder = void (*)(const DrawRecord& draw, void* context);
  // Null stops the recording.
  static void drawRecorderSet(DrawRecorder recorder, void* context);

 protected:
  void screenClearDo() override;
  void drawCursorsReset() override;
  void flush() override;
  void frameEnd() override;
  void createDo() override;
  void destroyDo() override;

 private:
  // Per-run streams in the data cache; false (nothing drawn) when it is full.
  bool runStreamsAllocate(s32 run, s32 sprites);
  void runStreamsFill(s32 run, s32 sprites);
  void runDraw(s32 run, s32 sprites);
  // One text item in its colour, a draw per glyph page that holds some of
  // its characters; nothing without a font or characters.
  void textItemDraw(const krCTextRenderData& text);
  void textPageDraw(const krCTextRenderData& text, CKvZrFont& font, u32 page);
  s32 unusedLightIndexGet() const;
  // A quad list from streams of `vertices` vertices, in as many draws as the
  // renderer's index list 0, 1, 2, ... takes.
  void quadsDraw(const CKvMaterial& material, const float* positions, const float* uvs, const u32* colours,
                 s32 vertices);
  // The quads about to be drawn with the material, to the recorder if any.
  static void drawRecord(const CKvMaterial& material, const float* positions, const u32* colours, s32 vertices);

  float** mRunPositions = nullptr;
  float** mRunUVs = nullptr;
  u32** mRunColours = nullptr;
  u16* mQuadIndices = nullptr;
  s32 mQuadIndexCount = 0;
  s32 mSpriteCursor = 0;
  s32 mTextCursor = 0;
  s32 mDrawCalls = 0;
  bool mCacheFullReported = false;  // once a frame
};
