// The NeuQuant neural-net colour quantiser in a four-channel floating-point
// form: a one-dimensional chain of neurons is trained on samples taken at a
// prime stride through the picture, so that neighbouring neurons end up with
// neighbouring colours and each neuron stands for a colour cluster. Alpha is
// learned like the colour channels, which lets translucent images keep their
// translucency in the palette.
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "kv_image.h"
#include "kv_image_memory.h"

namespace {

constexpr double kGamma = 1.0;
constexpr u32 kCycles = 100;
constexpr double kInitialRadius = 32;  // whatever the network size
constexpr double kRadiusDecrease = 30;
constexpr s32 kInitialLearningRate = 1024;  // 10-bit fixed point: 1024 is a factor of 1
constexpr s32 kLearningRateDecrease = 30;   // 30 + (sampling factor 1 - 1) / 3
constexpr u32 kFirstSample = 668;
constexpr u32 kPrimes[4] = {499, 491, 487, 503};
// Frequency and bias: each contest moves every neuron's frequency towards the
// mean by beta and lets the winner pay for its win, so rarely winning neurons
// get a chance to catch a colour cluster of their own.
constexpr double kBeta = 1.0 / 1024;
constexpr double kBiasGain = 1024;
constexpr double kWinnerCost = 1.0;

enum { kAlpha, kBlue, kGreen, kRed };

struct Neuron {
  double v[4];  // alpha, blue, green, red
  double frequency;
  double bias;
};

struct Network {
  Neuron* neurons;
  u32 count;

  // The winner for learning: the neuron nearest after its bias; the plain
  // nearest neuron's frequency and bias are updated on the way.
  u32 Contest(const double target[4]) {
    double bestDistance = DBL_MAX, bestBiased = DBL_MAX;
    u32 best = 0, bestBiasedIndex = 0;
    for (u32 i = 0; i < count; ++i) {
      Neuron& n = neurons[i];
      const double distance = std::fabs(n.v[0] - target[0]) + std::fabs(n.v[1] - target[1]) +
                              std::fabs(n.v[2] - target[2]) + std::fabs(n.v[3] - target[3]);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
      const double biased = distance - n.bias;
      if (biased < bestBiased) {
        bestBiased = biased;
        bestBiasedIndex = i;
      }
      const double share = n.frequency * kBeta;
      n.frequency -= share;
      n.bias += share * kBiasGain;
    }
    neurons[best].frequency += kBeta;
    neurons[best].bias -= kWinnerCost;
    return bestBiasedIndex;
  }

  static void Move(Neuron& n, double factor, const double target[4]) {
    for (int c = 0; c < 4; ++c) n.v[c] -= factor * (n.v[c] - target[c]);
  }

  // Pulls the winner's neighbours within the radius towards the target, less
  // the farther they are.
  void MoveNeighbours(u32 winner, s32 radius, const double* power, const double target[4]) {
    const s64 low = s64(winner) - radius < -1 ? -1 : s64(winner) - radius;
    const s64 high = s64(winner) + radius > s64(count) ? s64(count) : s64(winner) + radius;
    s64 up = s64(winner) + 1, down = s64(winner) - 1;
    for (s32 distance = 1; up < high || down > low; ++distance) {
      const double factor = power[distance];
      if (up < high) Move(neurons[up++], factor, target);
      if (down > low) Move(neurons[down--], factor, target);
    }
  }
};

void NeighbourPowers(double* power, s32 radius, s32 learningRate) {
  const double squared = double(radius) * radius;
  for (s32 i = 0; i < radius; ++i)
    power[i] = double(learningRate) / kInitialLearningRate * (squared - double(i) * i) / squared;
}

u8 MapBack(double value, bool applyGamma) {
  if (!(value > 0)) return 0;
  const double scaled = std::floor(256 * (applyGamma ? std::pow(value / 255, kGamma) : value / 255));
  return scaled >= 255 ? 255 : u8(scaled);
}

}  // namespace

bool CKvImage::QuantiseNeuQuant(const u8* pixels, u64 byteLength, u32 entries, u8* colourMap) {
  const u32 count = entries > 256 ? 256 : entries;
  if (count == 0) return true;
  Neuron* neurons = static_cast<Neuron*>(KvImageCalloc(count, sizeof(Neuron)));
  if (neurons == nullptr) return false;

  // The gamma table, its lowest bit cleared as the integer network's
  // fixed-point colour steps were.
  u32 gammaTable[256];
  for (u32 i = 0; i < 256; ++i)
    gammaTable[i] = u32(std::lround(255 * std::pow(i / 255.0, 1 / kGamma))) & ~1u;

  for (u32 i = 0; i < count; ++i) {
    Neuron& n = neurons[i];
    n.v[kBlue] = n.v[kGreen] = n.v[kRed] = gammaTable[i * 256 / count];
    n.v[kAlpha] = i < 16 ? 16.0 * i : 255;
    n.frequency = 1.0 / count;
  }
  Network network{neurons, count};

  const u64 length = byteLength & ~u64(3);
  const u64 samples = length / 4;
  if (samples > 0) {
    u64 step = 4 * kPrimes[3];
    for (u32 p = 0; p < 3; ++p)
      if (length % kPrimes[p] != 0) {
        step = 4 * kPrimes[p];
        break;
      }
    const u64 delta = samples / kCycles ? samples / kCycles : 1;
    s32 learningRate = kInitialLearningRate;
    double radius = kInitialRadius;
    s32 rad = s32(radius) <= 1 ? 0 : s32(radius);
    double power[64];
    NeighbourPowers(power, rad, learningRate);
    u64 position = kFirstSample % length;
    for (u64 i = 0; i < samples;) {
      const u8* p = pixels + position;
      double target[4] = {0, 0, 0, 0};
      if (p[3] != 0) {
        target[kBlue] = gammaTable[p[0]];
        target[kGreen] = gammaTable[p[1]];
        target[kRed] = gammaTable[p[2]];
        target[kAlpha] = p[3];
      }
      const u32 winner = network.Contest(target);
      Network::Move(neurons[winner], double(learningRate) / kInitialLearningRate, target);
      if (rad > 0) network.MoveNeighbours(winner, rad, power, target);
      position = (position + step) % length;
      if (++i % delta == 0) {
        learningRate -= learningRate / kLearningRateDecrease;
        radius -= radius / kRadiusDecrease;
        rad = s32(radius) <= 1 ? 0 : s32(radius);
        NeighbourPowers(power, rad, learningRate);
      }
    }
  }

  for (u32 i = 0; i < count; ++i) {
    const Neuron& n = neurons[i];
    u8* out = colourMap + 4 * i;
    out[0] = MapBack(n.v[kRed], true);
    out[1] = MapBack(n.v[kGreen], true);
    out[2] = MapBack(n.v[kBlue], true);
    out[3] = MapBack(n.v[kAlpha], false);
  }
  KvImageFree(neurons);
  return true;
}
