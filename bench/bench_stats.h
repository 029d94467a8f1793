// Medians, spreads and the table row that every benchmark program prints.
#ifndef NYVEL_BENCH_BENCH_STATS_H_
#define NYVEL_BENCH_BENCH_STATS_H_

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

// The tick of QueryPerformanceCounter, in seconds.
inline double SecondsPerTick() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1.0 / static_cast<double>(frequency.QuadPart);
}

inline long long Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// The q-quantile (0..1) by linear interpolation between order statistics.
inline double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const double position = q * static_cast<double>(values.size() - 1);
  const size_t below = static_cast<size_t>(position);
  const size_t above = std::min(below + 1, values.size() - 1);
  const double fraction = position - static_cast<double>(below);
  return values[below] + (values[above] - values[below]) * fraction;
}

inline double Median(const std::vector<double>& values) {
  return Quantile(values, 0.5);
}

// The interquartile range as a share of the median, in percent.
inline double RelativeSpread(const std::vector<double>& values) {
  const double median = Median(values);
  if (median == 0.0) return 0.0;
  return 100.0 * (Quantile(values, 0.75) - Quantile(values, 0.25)) / median;
}

// One row of the table: host and baseline samples (same unit, alternated in
// pairs), the unit's name and the largest acceptable ratio of medians; a row
// without a goal (0) only shows where the time goes.
inline void PrintRow(const char* name, const std::vector<double>& host,
                     const std::vector<double>& baseline, const char* unit,
                     double goal) {
  const double host_median = Median(host);
  const double baseline_median = Median(baseline);
  const double ratio = host_median / baseline_median;
  std::vector<double> pair_ratios;
  for (size_t i = 0; i < host.size() && i < baseline.size(); ++i) {
    pair_ratios.push_back(host[i] / baseline[i]);
  }
  char goal_text[16] = "";
  const char* result = "";
  if (goal > 0) {
    std::snprintf(goal_text, sizeof(goal_text), "<= %.2f", goal);
    result = ratio <= goal ? "met" : "missed";
  }
  std::printf("| %s | %.3f %s | %.3f %s | %.3f | %.1f%% / %.1f%% | %.3f | %s | %s |\n",
              name, host_median, unit, baseline_median, unit, ratio,
              RelativeSpread(host), RelativeSpread(baseline),
              Median(pair_ratios), goal_text, result);
  std::fflush(stdout);
}

}  // namespace bench

#endif  // NYVEL_BENCH_BENCH_STATS_H_
