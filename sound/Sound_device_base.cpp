#include "sound/Sound_device_base.h"

#include <cmath>
#include <limits>

std::int32_t roundedPercentage(double numerator, double denominator) {
  constexpr double kFullPercentage = 100.0;
  constexpr double kHalf = 0.5;
  if (denominator == 0.0) {
    return 100;
  }
  const double percentage = numerator / denominator * kFullPercentage + kHalf;
  // Converting a double outside the range of the result is undefined, so
  // clamp first; std::trunc below is the truncation toward zero of the rule.
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  if (!(percentage > kLowest)) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (!(percentage < kHighest)) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(std::trunc(percentage));
}

void SoundBase::resetReadState() {}

SoundBase::~SoundBase() {}

void SoundBase::rewind() {}

bool SoundBase::endReached() { return endFlag; }

std::int32_t SoundBase::percentProcessed() {
  // position counts as unsigned, totalCount as signed.
  return roundedPercentage(static_cast<double>(position), static_cast<double>(totalCount));
}

std::int8_t SoundBase::readSample() { return 0; }

std::uint32_t SoundBase::readPulse() { return 0; }

bool SoundBase::atDataEnd() { return false; }

void SoundBase::openOutputFile(const std::string&) {}

void SoundBase::writeHeader(std::int32_t, std::int32_t) {}

void SoundBase::writeHeaderFromInput() {}

void SoundBase::writeSample(std::int8_t) {}

void SoundBase::writeSineSample(double, double, std::uint8_t) {}
