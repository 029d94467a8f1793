// A stream of pseudo-random numbers that is the same on every run, so that a
// failing case can be run again as it was.
#ifndef NYVEL_TESTS_ROBUSTNESS_NUMBERS_H_
#define NYVEL_TESTS_ROBUSTNESS_NUMBERS_H_

#include <cstdint>

class Numbers {
 public:
  explicit Numbers(uint32_t seed) : state_(seed) {}

  // The next number below |bound|.
  uint32_t Next(uint32_t bound) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % bound;
  }

 private:
  uint32_t state_;
};

#endif  // NYVEL_TESTS_ROBUSTNESS_NUMBERS_H_
