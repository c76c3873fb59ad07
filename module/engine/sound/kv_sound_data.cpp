#include "engine/sound/kv_sound_data.h"

#include <new>

#include "engine/sound/kv_sound_manager.h"
#include "engine/util/kv_resource.h"
#include "engine/util/kv_serialise.h"

CKvSoundData::~CKvSoundData() {
  // The mixer may still be reading the samples of a playing instance.
  if (CKvSoundManager* manager = KvSoundManagerGet()) manager->StopDataInstances(this);
  kvcrt::free(samples);
}

CKvManaged* CKvSoundData::Create() { return new (std::nothrow) CKvSoundData(); }

bool CKvSoundData::SetBufferSize(u32 bytes) {
  if (bytes == size && samples) return true;
  kvcrt::free(samples);
  samples = nullptr;
  size = 0;
  sampleCount = 0;
  // malloc(0) may give null: keep one byte so an empty block still has a buffer.
  samples = static_cast<u8*>(kvcrt::malloc(bytes ? bytes : 1));
  if (!samples) return false;
  size = bytes;
  if (format == kKvSoundFormatPcm8)
    sampleCount = bytes;
  else if (format == kKvSoundFormatAdpcm)
    sampleCount = bytes * 2;
  else
    sampleCount = bytes / 2;
  return true;
}

void CKvSoundData::Samples8(CKvArray<s8>* view) const { view->Borrow(reinterpret_cast<s8*>(samples), size); }

void CKvSoundData::Samples16(CKvArray<s16>* view) const {
  view->Borrow(reinterpret_cast<s16*>(samples), size / 2);
}

void CKvSoundData::SerialiseData() {
  CKvManaged::Serialise();
  bool reading = KvSerialiseIsReading();
  u32 fileSize = size;
  KvSerialiseUInt32(&fileSize, 1, 32, 4);
  u32 count = sampleCount;
  KvSerialiseUInt32(&count, 1, 32, 4);
  if (reading) {
    // The size comes from the file: it must fit in what the file still holds.
    if (KvSerialiseFailed() || !KvSerialiseCountFits(fileSize, 1)) return;
    if (!samples || fileSize != size) {
      if (!SetBufferSize(fileSize)) return;
    }
    sampleCount = count;
  }
  KvSerialiseInt8(reinterpret_cast<s8*>(samples), size, 8, 1);
  KvSerialiseUInt32(&sampleRate, 1, 32, 4);
  u16 format16 = static_cast<u16>(format);
  KvSerialiseUInt16(&format16, 1, 16, 2);
  if (reading) format = format16;
}

void CKvSoundData::Serialise() { SerialiseData(); }

CKvManaged* CKvSoundDataADPCM::Create() { return new (std::nothrow) CKvSoundDataADPCM(); }

bool CKvSoundDataADPCM::LayoutValid(u32 samplesPerBlock, u32 blockAlign) {
  // A block is a 4-byte header and at least one code byte; its codes
  // (samples per block - 1, two a byte) must fit inside it.
  if (blockAlign < 5 || blockAlign > 0x100000 || samplesPerBlock < 1) return false;
  return static_cast<u64>(samplesPerBlock) - 1 <= (static_cast<u64>(blockAlign) - 4) * 2;
}

void CKvSoundDataADPCM::Serialise() {
  SerialiseData();
  KvSerialiseUInt32(&samplesPerBlock, 1, 32, 4);
  KvSerialiseUInt32(&blockAlign, 1, 32, 4);
  // A layout that would decode outside its blocks leaves no playable data.
  if (KvSerialiseIsReading() && !LayoutValid(samplesPerBlock, blockAlign)) {
    kvcrt::free(samples);
    samples = nullptr;
    size = sampleCount = 0;
  }
}

void CKvSoundGroup::Serialise() {
  CKvManaged::Serialise();
  KvSerialiseInt16(&volume, 1, 15, 2);
  KvSerialiseInt16(&reserved, 1, 15, 2);
  KvSerialiseInt16(&pitch, 1, 15, 2);
  KvSerialiseUInt16(&voiceLimit, 1, 16, 2);
  KvSerialiseUInt16(&flags, 1, 16, 2);
}

void CKvSoundSpec::Serialise() {
  CKvManaged::Serialise();
  KvSerialiseUInt16(&flags, 1, 16, 2);
  KvSerialiseInt16(&volumeMin, 1, 15, 2);
  KvSerialiseInt16(&volumeMax, 1, 15, 2);
  KvSerialiseInt16(&panMin, 1, 15, 2);
  KvSerialiseInt16(&panMax, 1, 15, 2);
  KvSerialiseInt16(&pitchMin, 1, 15, 2);
  KvSerialiseInt16(&pitchMax, 1, 15, 2);
  // Between reading and Resolve the slots hold the resources' name hashes.
  CKvManaged* dataSlot = data;
  CKvManaged* groupSlot = group;
  KvSerialiseManagedPtr(&dataSlot);
  KvSerialiseManagedPtr(&groupSlot);
  if (KvSerialiseIsReading()) {
    data = reinterpret_cast<CKvSoundData*>(dataSlot);
    group = reinterpret_cast<CKvSoundGroup*>(groupSlot);
  }
}

void CKvSoundSpec::Resolve() {
  KvResolveResource(&data, "CKvSoundData", 0);
  KvResolveResource(&group, "CKvSoundGroup", 0);
}
