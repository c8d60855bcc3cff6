// GoogleTest + GoogleMock, cross built and run under Wine: a mocked
// interface, argument matchers, call order and floating point matchers;
// and the floating point mode the toolchain file selects.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Write(const std::string& key, double value) = 0;
  virtual bool Ready() const = 0;
};

class MockSink : public Sink {
 public:
  MOCK_METHOD(void, Write, (const std::string& key, double value), (override));
  MOCK_METHOD(bool, Ready, (), (const, override));
};

// Writes the running mean of values[0..n) under "mean", once per value,
// if the sink is ready; returns how many values were written.
int WriteRunningMean(Sink& sink, const double* values, int n) {
  if (!sink.Ready()) return 0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    sum += values[i];
    sink.Write("mean", sum / (i + 1));
  }
  return n;
}

using ::testing::DoubleEq;
using ::testing::InSequence;
using ::testing::Return;
using ::testing::StrictMock;

TEST(GmockSample, WritesRunningMeanInOrder) {
  StrictMock<MockSink> sink;
  const double values[] = {1.0, 2.0, 6.0, 0.1};
  EXPECT_CALL(sink, Ready()).WillOnce(Return(true));
  {
    InSequence order;
    EXPECT_CALL(sink, Write("mean", DoubleEq(1.0)));
    EXPECT_CALL(sink, Write("mean", DoubleEq(1.5)));
    EXPECT_CALL(sink, Write("mean", DoubleEq(3.0)));
    EXPECT_CALL(sink, Write("mean", DoubleEq(9.1 / 4)));
  }
  EXPECT_EQ(WriteRunningMean(sink, values, 4), 4);
}

TEST(GmockSample, WritesNothingWhenNotReady) {
  StrictMock<MockSink> sink;  // any Write() call fails the test
  const double values[] = {1.0};
  EXPECT_CALL(sink, Ready()).WillOnce(Return(false));
  EXPECT_EQ(WriteRunningMean(sink, values, 1), 0);
}

TEST(ToolchainFlags, DoubleArithmeticRoundsEveryStep) {
  // With -msse2 -mfpmath=sse there is no x87 extended precision: each
  // operation rounds to double, as on x86-64.
  volatile double big = 1e16;
  volatile double one = 1.0;
  volatile double a = 0.1;
  volatile double b = 0.2;
  EXPECT_EQ(big + one - big, 0.0);
  EXPECT_EQ(a + b, 0.30000000000000004);
}

}  // namespace
