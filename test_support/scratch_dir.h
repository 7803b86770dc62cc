#pragma once
// Scratch folders below the build's test folder, one per running test: ctest
// runs every test in a process of its own, many at once, and a test that
// empties a folder another test is writing in fails that test at random.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace talvo::scratch {

// The folder of this process, for what a main or a suite's set-up writes
// before any test runs; a pid names it, so it goes when the process ends.
inline std::filesystem::path ProcessRoot() {
    struct Owned {
        std::filesystem::path path;
        ~Owned() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Owned own{std::filesystem::path(TALVO_TEST_TMP) / ("process-" + std::to_string(::getpid()))};
    std::filesystem::create_directories(own.path);
    return own.path;
}

// The running test's folder, made if missing; outside a test the process's.
inline std::filesystem::path Root() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test) return ProcessRoot();
    std::string leaf = std::string(test->test_suite_name()) + "." + test->name();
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
