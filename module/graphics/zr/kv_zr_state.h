// The renderer's one state object and the table of replaceable operations
// through which the rest of the renderer reaches the active GL path. Read and
// written by the renderer's own files; the framework's renderer takes scratch
// memory from the data cache and sets the lighting flags here.
#pragma once

#include "engine/geom/kv_geom.h"
#include "engine/util/kv_array.h"
#include "vkt/vkt_gl_types.h"
#include "vkt/vkt_types.h"

class CKvMaterial;
class CKvTexture;
struct KvZrPrimBatch;
struct KvZrStreamDesc;

// Capability word bits; the [ZR] key of each is in the start-up's table.
enum : u32 {
  KVZR_CAP_CTI_SURFACES = 1u << 0,
  KVZR_CAP_EGL_SURFACES = 1u << 1,
  KVZR_CAP_FBO_SURFACES = 1u << 2,
  KVZR_CAP_NO_MAKE_CURRENT_AFTER_SWAP = 1u << 3,
  KVZR_CAP_FLUSH_TEXTURES_ON_RESUME = 1u << 4,
  KVZR_CAP_RGBA_UPLOAD = 1u << 5,
  KVZR_CAP_DEPTH_FIXED_POINT = 1u << 6,
  KVZR_CAP_POWER2_SURFACES = 1u << 7,
  KVZR_CAP_RGB888_SURFACES = 1u << 8,
  KVZR_CAP_COMPILE_SHADERS = 1u << 9,
  KVZR_CAP_ALPHA_BLEND_IN_FF = 1u << 10,
  KVZR_CAP_ALWAYS = 1u << 11,
  KVZR_CAP_TILE_BASED = 1u << 12,
  KVZR_CAP_PERSISTENT_DEPTH = 1u << 13,
  KVZR_CAP_TARGETS_FLIPPED = 1u << 14,
};

// Render flags.
enum : u32 {
  KVZR_RF_LIGHT_EMISSIVE = 1u << 11,
  KVZR_RF_LIGHT_AMBIENT = 1u << 12,
  KVZR_RF_LIGHT_DIFFUSE = 1u << 13,
  KVZR_RF_LIGHT_SPECULAR = 1u << 14,
  KVZR_RF_LIGHTING = 0xFu << 11,
  KVZR_RF_FOG = 1u << 15,
  KVZR_RF_PRESET3 = 1u << 17,
  KVZR_RF_MIP_LINEAR = 1u << 18,
  KVZR_RF_COPY_MATERIAL_COLOURS = 1u << 19,
  KVZR_RF_COPY_DEPTH_OFFSET = 1u << 20,
  KVZR_RF_COPY_UV = 1u << 21,
  KVZR_RF_NO_CUSTOM_SHADERS = 1u << 23,
  KVZR_RF_FRAME_RATE = 1u << 24,
  KVZR_RF_PRIORITY_FIFO = 1u << 25,
  KVZR_RF_VIEW_WINDOW = 1u << 31,  // 3D batches project over the view window
  KVZR_RF_DEFAULT = KVZR_RF_COPY_MATERIAL_COLOURS | KVZR_RF_COPY_DEPTH_OFFSET | KVZR_RF_COPY_UV,
};

// Option flags.
enum : u32 {
  KVZR_OPT_PIXELS_CURRENT = 1u << 7,
  KVZR_OPT_ANIMATING_CONFIGURED = 1u << 8,
  KVZR_OPT_FLIP_Y = 1u << 9,
  KVZR_OPT_NO_SURFACES = 1u << 10,
  KVZR_OPT_TEXTURE_PENDING = 1u << 11,
  KVZR_OPT_FLOAT_TRANSFORM = 1u << 13,
  KVZR_OPT_LEGACY_MATERIALS = 1u << 14,
  KVZR_OPT_GL2_FLAT_SHADING = 1u << 27,
};

enum : u32 { KVZR_API_FIXED = 1, KVZR_API_PROGRAMMABLE = 2 };

// Most texture units the renderer drives: the GL layer's unit tables hold 32.
constexpr u32 kKvZrMaxTextureStages = 32;
// Units whose bound texture the material binding caches.
constexpr u32 kKvZrCachedUnits = 4;
constexpr u32 kKvZrFlushCallbacks = 20;

// A queue of primitive batches (a render list or a slot).
struct KvZrPrimList {
  KvZrPrimBatch* first;
  KvZrPrimBatch* last;
};

struct KvZrLight {
  u8 type;  // 0 off, 1 ambient, 2 diffuse
  u8 colour[4];
  float direction[3];
};

using KvZrFlushCallback = void (*)();
struct KvZrFlushCallbackEntry {
  u32 id;
  KvZrFlushCallback function;
};

// The replaceable operations, slot by slot. Every caller, the renderer's own
// files included, goes through the active table, so replacing an operation
// replaces it everywhere. Slots 0 and 14 are never filled.
struct KvZrOperations {
  void* slot0;
  void (*setPositions3D[3])(const void* positions, s32 count);     // formats 0, 1, 2
  void (*setScreenPositions16)(const void* positions, s32 count, s32 shift);  // format 3
  void (*setScreenPositionsFloat)(const void* positions, s32 count);          // format 5
  // The colour stream a draw's batch takes (*colours in: the current one);
  // false when there is no room for an adjusted copy (the draw is skipped).
  bool (*adjustColours)(CKvMaterial* material, const u8** colours);
  // Per batch as a list is drawn: GL's lighting state (API mode 1) or the
  // program's lighting uniforms (API mode 2).
  void (*setUpLighting)(KvZrPrimBatch* batch);
  void (*clear)(u32 flags);
  void (*drawPrims)(u32 type, const u16* indices, s32 count);
  void (*flushLists)();
  void (*swap)();
  void (*applyMaterial)(CKvMaterial* material);
  void (*releaseMaterial)(CKvMaterial* material);
  void* slot14;
};

// What one module offers the table: its filled entries (null: not its own) and
// its own end.
struct KvZrModule {
  KvZrOperations operations;
  void (*terminate)();
};

struct KvZrState {
  // Flags.
  u32 renderFlags;
  u32 optionFlags;
  // API.
  u32 apiMode;
  u32 glVersion;
  u32 textureStages;
  u32 vertexAttributes;
  u32 capabilities;
  u32 depthFunction;
  s32 maxTextureSize;
  bool combineSupported;
  bool atiTexCoordFormats;  // texture matrices take the 1/4096 UV scale as it stands
  bool palettedTextures;
  GLint windowFramebuffer;
  float textureMatrixScale[2][2];  // the scale last loaded into units 0 and 1
  bool glStarted;
  bool unsupported;
  // Transforms.
  // Set by KvZrSetModelMatrix and KvZrSetViewMatrix; derived[0] is the model
  // relative to the view (the other three stay identity).
  KvMatrix34 model, view, derived[4];
  float userProjection[16];
  u8 userProjectionValid;
  float nearPlane, farPlane, perspective;
  float uvOffset[2][2];
  float uvScale[2][2];
  s16 screenOrigin[2];
  // Display.
  u32 deviceWidth, deviceHeight, logicalWidth, logicalHeight;
  s32 viewportCentreX, viewportCentreY;  // 1/8 pixels
  u32 viewportWidth, viewportHeight;
  u32 rotation, requestedRotation, pendingRotation;
  u16 clip[4];
  float projectionFactor[3];
  s32 viewWindow[4];  // x, y, width, height of the 3D orthographic view
  u8 orientationHandled;
  bool surfaceCallbackRegistered;
  bool surfaceChangePending;
  void* surfacePixels;
  // Per frame.
  u32 dataCacheSize;
  u8* dataCacheBase;
  u8* dataCacheLast;
  u8* dataCacheCursor;
  u32 frameCounter;
  u64 frameMark;
  u32 frameTime;  // milliseconds x 4096
  u16 flushCounter;
  u8 queued;
  u32 clearRequest;
  // Materials.
  CKvMaterial* currentMaterial;
  CKvMaterial* overrideMaterial;
  CKvMaterial* defaultMaterial;
  s16 depthOffset, baseDepthOffset;
  float forcedDepth;
  s16 brightnessLevel;
  u8 clearColour[4];
  u8 materialEmissive[4], materialAmbient[4], materialDiffuse[4];
  // Fog of batches that ask for it: the linear range (eye distances) and the
  // colour, GL's own defaults (0 to 1, transparent black) until set.
  float fogStart, fogEnd;
  u8 fogColour[4];
  // Lights.
  KvZrLight lights[2];
  u8 ambientLight[4], diffuseLight[4], specularLight[4];
  float diffuseDirection[3];
  // Streams.
  u32 positionFormat;
  u32 subPixelShift;
  const void* positions;
  const void* normals;
  const void* uvStreams[2];
  const u8* colours;
  s32 positionCount, colourCount, normalCount;
  // Skinning: bone matrices (4 x 4 floats each, column-major) and the weight
  // and matrix-index streams of the vertices.
  u16 boneCount;
  const float* boneMatrices;
  const KvZrStreamDesc* skinWeights;
  const KvZrStreamDesc* skinIndices;
  // Descriptor slots by stream bit (KVZR_STREAM_*); null: plain memory.
  const KvZrStreamDesc* streamDescs[8];
  const u8* halfColours;    // the colour stream with alpha 128, made for HALF materials
  const u8* halfColoursOf;  // the colour stream it was made from
  bool lastRectSingle;      // the last screen rectangle took the single-sprite path
  // Lists.
  u32 sortMode, sortOpaque, sortBlended, sortScreen;
  u32 slotIndex;
  CKvArray<CKvMaterial*> materialsUsed;
  KvZrPrimList listA, listB, listC;
  KvZrPrimList* frontSlots;
  KvZrPrimList* backSlots;
  u32 frontSlotCount, backSlotCount;
  CKvArray<CKvMaterial*> animatingMaterials;
  KvZrFlushCallbackEntry flushCallbacks[kKvZrFlushCallbacks];
  void* renderTarget;
  // Texture binding cache of the material application (null: nothing bound,
  // the unknown marker: not known since the flush began).
  CKvTexture* boundTextures[kKvZrCachedUnits];
  // Settings read at start-up that later work reads again.
  u8 noTextureUpload;
  u8 uploadStreams;
  u8 freeStreamData;
  u32 unIndexedStreamMax;
  // Frame state of the list flush.
  bool depthFresh;
  bool viewportMoved;
  bool depthWrites;
  u32 frameCounterAtFlush;
  float textureMatrixOffset[2][2];
};

// The state while the renderer runs; null before KvZrInit and after the last
// KvZrTerminate.
extern KvZrState* g_kvZr;
// The active operation table.
extern KvZrOperations g_kvZrOps;

// The marker of a unit whose binding is not known.
CKvTexture* KvZrUnknownTexture();
