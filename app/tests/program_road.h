#pragma once
// The whole program offscreen on the sample town: the program left to wait
// for input, and the panel's road clicked up to a design.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "app/program.h"
#include "test_support/sample_design.h"

namespace talvo::app::testing {

// The program between two keys: it waits for input.
inline void WaitForInput() {
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

// Start to Get Data, the criteria an engineer enters, then Solve. Call
// through ASSERT_NO_FATAL_FAILURE; the boxes the commands open must be
// answered by the caller.
inline void SolveTheSample(Program& program) {
    for (Control c : {Control::Start, Control::Edit, Control::Match, Control::SetLateral, Control::Mhname,
                      Control::ElvSet, Control::Gelv, Control::Region, Control::SetArea, Control::GetData})
        program.Click(c);
    ASSERT_GT(program.session().data.LineCount, 0);
    attributes::testing::EnterSampleCriteria(program.session().data);
    program.Click(Control::Solve);
}

}  // namespace talvo::app::testing
