#pragma once
// Scratch folders below the build's test folder, one per running test: ctest
// runs every test in a process of its own, many at once, and a test that
// empties a folder another test is writing in fails that test at random.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace talvo::scratch {

// The running test's folder, made if missing; outside a test (a main, a
// suite's set-up) the process's own.
inline std::filesystem::path Root() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = test ? std::string(test->test_suite_name()) + "." + test->name()
                            : "process-" + std::to_string(::getpid());
    // Parameterised tests carry '/' in their names.
    std::replace(leaf.begin(), leaf.end(), '/', '_');
    const std::filesystem::path root = std::filesystem::path(TALVO_TEST_TMP) / leaf;
    std::filesystem::create_directories(root);
    return root;
}

// The folder `name` in the running test's folder, emptied first: nothing an
// earlier run left there counts.
inline std::filesystem::path Dir(const std::string& name) {
    const std::filesystem::path dir = Root() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace talvo::scratch
