/*
 * Turns a driver's raw answer into a failure flag and a copied sector, refusing a short answer
 * before any field is read.
 */
#include "formats/predict_failure.h"

#include <algorithm>

#include "formats/byte_order.h"

namespace platform::storage {

std::optional<PredictFailure> DecodePredictFailure(std::span<const std::uint8_t> answer) {
  if (answer.size() < kPredictFailureSize) {
    return std::nullopt;
  }
  PredictFailure decoded;
  decoded.predicting = LoadLe32(answer, kPredictFailureFlagOffset) != 0;
  // Bytes beyond the fixed size are ignored.
  const auto data = answer.subspan(kPredictFailureDataOffset, kSmartSectorSize);
  std::copy(data.begin(), data.end(), decoded.sector.begin());
  return decoded;
}

}  // namespace platform::storage
