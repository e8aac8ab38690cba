// SPDX-License-Identifier: AGPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "module/tovpdf_module.h"

// The first calls from several threads at once must agree on one module.
TEST(ModuleSingleton, FirstCallsOnManyThreadsGetOneModule) {
  std::atomic<bool> go{false};
  std::vector<CTovpdfModule*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      seen[i] = CTovpdfModule::Instance();
    });
  go = true;
  for (auto& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (CTovpdfModule* m : seen) EXPECT_EQ(m, seen[0]);
  EXPECT_EQ(seen[0]->RefCount(), 1);
}
