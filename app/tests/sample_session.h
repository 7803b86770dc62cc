#pragma once
// A session over scripted services with the panel's commands bound and the
// sample town drawing open, its configuration kept in a scratch folder of
// its own, emptied first: the panel's road as a test clicks it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/panel/commands.h"
#include "app/panel/session.h"
#include "cad/cad.h"

namespace talvo::app::testing {

struct SampleSession {
    explicit SampleSession(const std::string& name)
        : folder(std::filesystem::path(TALVO_TEST_TMP) / name), s(host, reporter, prompter, esc) {
        // Nothing an earlier run left there, such as a configuration file, counts.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The configuration file falls back to the user's folder: keep it here.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        s.programFolder = folder.string();
        BindCommands(s);
        host.Open(TALVO_SOURCE_DIR "/samples/town-network.dxf");
    }

    std::filesystem::path folder;
    cad::CadApp host;
    cad::MemoryReporter reporter;
    cad::ScriptedPrompter prompter;
    cad::NeverEsc esc;
    Session s;
};

}  // namespace talvo::app::testing
