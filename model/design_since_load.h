#pragma once
// A load clears every line's results (flow, velocity, times, intensity,
// water depth, the sheets of the design), and a design run that stops
// leaves them half made. Until a design run gives them whole again, a
// command that shows or writes them refuses, so that no cleared or half
// designed line is shown or stored as a design.

#include <cstdint>
#include <string>
#include <string_view>

#include "cad/report/prompter.h"
#include "cad/report/reporter.h"
#include "model/project_data.h"

namespace talvo::model {

// The closing log line of a design run that ended without its design:
// "Solve stopped: the lines hold no design until Solve or Qsolve runs to its
// end"; `how` as DesignRun::EndsAs takes it.
std::string DesignRunEndedText(std::string_view command, std::string_view how);

// The closing log line of a design run that Esc stopped, said once:
// "Cancel: Solve stopped <where>: the lines hold no design until Solve or
// Qsolve runs to its end".
std::string DesignRunCancelText(std::string_view command, std::string_view where);

// The lines hold no design, and none is left for Set Data to keep or a load
// to replace: the flag, the solved state and the mark of a design the
// drawing does not hold are lowered. `cause` names the run that left them
// so ("Solve stopped"); empty where a load or a reset did.
void DropDesign(ProjectData& data, std::string cause = {});

// Why the lines hold no design: kNoLinesLoaded when the records hold no
// line, kNoDesignSinceLoad after a load, else the run that stopped ("The
// lines hold no design since Solve stopped: run Solve or Qsolve first").
std::string NoDesignText(const ProjectData& data);

// True when the lines hold no design: the log then says
// "<command>: <undone>: " and why, and a box says why.
bool RefuseWithoutDesign(const ProjectData& data, cad::Reporter& reporter, cad::Prompter& prompter,
                         std::string_view command, std::string_view undone);

// A run that designs or checks the lines (Solve, Qsolve, Latral, and
// through Qsolve the synchronisation's check). From its start the lines
// hold no design: it lowers the flag and the solved state at once, and only
// Completed() raises them, with the mark of a design the drawing does not
// hold yet. A run that ends any other way (a check, Esc, a computation that
// gave up, an unexpected error) leaves them lowered and no design to keep,
// and its closing log line says so, once; after Esc that line is the
// stop's "Cancel: ..." line.
class DesignRun {
public:
    DesignRun(ProjectData& data, cad::Reporter& reporter, std::string command);
    ~DesignRun();
    DesignRun(const DesignRun&) = delete;
    DesignRun& operator=(const DesignRun&) = delete;

    // How the closing line says the run ended, after the command's name:
    // "stopped" (the default), "stopped: <why>", "stopped at <line>: <why>",
    // "failed: <why>". Its first word names the cause the refusals give.
    void EndsAs(std::string how) { how_ = std::move(how); }
    // Esc stopped it `where` ("in the invert calculation at line 3 of 65"):
    // the closing line is DesignRunCancelText, and the refusals name the
    // run as stopped. `saidBy`, when given, is the command that ran it as a
    // step of its own (the synchronisation's check): that command says the
    // stop in its own closing line, and the refusals name it as stopped.
    void StoppedByEsc(std::string where, std::string saidBy = {}) {
        how_ = "stopped";
        escWhere_ = std::move(where);
        saidBy_ = std::move(saidBy);
    }
    // The run reached its end: its results are the lines' design. `solved`:
    // it ran the invert calculation to its end (Solve, Latral); a check
    // (Qsolve) leaves the solved state as it found it.
    void Completed(bool solved);

private:
    ProjectData& d_;
    cad::Reporter& reporter_;
    std::string command_;
    std::string how_ = "stopped";
    std::string escWhere_;   // empty: no Esc stopped it
    std::string saidBy_;     // empty: the run says its own stop
    std::int16_t solveStateBefore_;
    bool completed_ = false;
};

}  // namespace talvo::model
