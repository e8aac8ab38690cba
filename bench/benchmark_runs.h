// SPDX-License-Identifier: AGPL-3.0-or-later
// What the project's Google Benchmark programs take from a benchmark's runs.
#ifndef TOVPDF_BENCH_BENCHMARK_RUNS_H
#define TOVPDF_BENCH_BENCHMARK_RUNS_H

#include <benchmark/benchmark.h>

namespace tovbench {

using Run = benchmark::BenchmarkReporter::Run;

// The run that stands for a benchmark: the median when it was repeated, the
// one run when it was not; never a failed run.
inline bool IsReportedFigure(const Run& run) {
  if (run.error_occurred) return false;
  return run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : run.repetitions <= 1;
}

// Seconds per unit of the run's time unit.
inline double SecondsPerUnit(const Run& run) { return 1.0 / benchmark::GetTimeUnitMultiplier(run.time_unit); }

}  // namespace tovbench

#endif
