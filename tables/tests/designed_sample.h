#pragma once
// The sample town captured, loaded and designed with the criteria an
// engineer would enter, its drawing saved into a scratch folder so that the
// reports land there: the network the table tests work on.

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "test_support/sample_design.h"
#include "test_support/scratch_dir.h"

namespace talvo::tables::testing {

namespace fs = std::filesystem;

inline fs::path ScratchDir(const std::string& name) { return ::talvo::scratch::Dir(name); }

struct DesignedSample {
    cad::CadApp app;
    cad::CadDoc* doc = nullptr;
    std::unique_ptr<attributes::testing::Bench> bench;

    model::ProjectData& data() { return bench->data; }

    // Call through ASSERT_NO_FATAL_FAILURE.
    void Build(const fs::path& folder) {
        const fs::path sample = attributes::testing::SampleDrawing();
        ASSERT_TRUE(fs::exists(sample));
        doc = &app.Open(sample);
        bench = std::make_unique<attributes::testing::Bench>(*doc);
        attributes::testing::DesignSample(app, *doc, *bench);
        if (::testing::Test::HasFatalFailure()) return;
        model::ProjectSettings& p = data().Settings;
        p.Titles[1] = "TOWN STORM SEWER";
        p.Connect2 = 100;   // as the panel's Get Data leaves it
        doc->SaveAs(folder / "town-network.dxf");
        bench->reporter = {};
        bench->prompter = {};
    }
};

}  // namespace talvo::tables::testing
