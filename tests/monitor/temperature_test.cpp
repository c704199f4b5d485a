/*
 * Checks that a float temperature falls into its class, with 30 opening Normal and 70 opening Hot,
 * and that the tip text is the whole number followed by two fixed bytes.
 */
#include "monitor/temperature.h"

#include <gtest/gtest.h>

namespace {

struct ClassCase {
  float t;
  TemperatureClass expected;
};

TEST(Temperature, ClassBoundsBelongUpwards) {
  // 29.99 and 69.99 must stay below their bounds: rounding before the comparison would lift them
  // into the next class.
  const ClassCase cases[] = {
      {0.0f, TemperatureClass::Cool},    {29.0f, TemperatureClass::Cool},
      {29.99f, TemperatureClass::Cool},  {30.0f, TemperatureClass::Normal},
      {69.0f, TemperatureClass::Normal}, {69.99f, TemperatureClass::Normal},
      {70.0f, TemperatureClass::Hot},    {100.0f, TemperatureClass::Hot},
  };
  for (const ClassCase& c : cases) {
    EXPECT_EQ(ClassifyTemperature(c.t), c.expected) << c.t;
  }
}

TEST(Temperature, TipIsDigitsThenDegreeSignInCodePage932) {
  EXPECT_EQ(TemperatureTip(38.0f), std::string("38\x81\x8E"));
  EXPECT_EQ(TemperatureTip(0.0f), std::string("0\x81\x8E"));
  EXPECT_EQ(TemperatureTip(100.0f), std::string("100\x81\x8E"));
}

}  // namespace
