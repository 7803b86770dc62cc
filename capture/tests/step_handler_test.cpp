/*
 * Passes failing steps to the handler and checks its answer to each kind of exception: mend and
 * repeat, skip, or end the command with CommandEnd. The steps count their own calls and the
 * scripted prompter keeps the messages shown, which tells a repeat from a skip.
 */
#include "capture/step_handler.h"

#include <gtest/gtest.h>

#include "cad/cad_app.h"

namespace talvo::capture {
namespace {

struct HandlerBench {
    cad::CadApp app;
    cad::CadDoc& doc = app.NewDocument();
    cad::ScriptedPrompter prompter;
    int defined = 0;
    // Declared after the document and prompter it is built from; the callback captures this, so a
    // copied bench would still count in the original.
    StepHandler handler{doc, prompter, [this] { ++defined; }};
};

TEST(StepHandler, MendsAMissingLayerAndRepeatsTheStep) {
    HandlerBench b;
    int calls = 0;
    b.handler.Run([&] {
        ++calls;
        if (!b.doc.Layers().Has("Latral")) throw cad::LayerNotFound("Latral");
    });
    EXPECT_EQ(calls, 2);
    // These layers are expected too, though the step only asked for "Latral".
    EXPECT_TRUE(b.doc.Layers().Has("MH-TEXT"));
    EXPECT_TRUE(b.doc.Layers().Has("temp"));
    ASSERT_EQ(b.prompter.shown.size(), 1u);  // the CAD's message comes first
    // ... and says what is done about it.
    EXPECT_NE(b.prompter.shown[0].text.find("The layer \"Latral\" is added and the step repeated"), std::string::npos)
        << b.prompter.shown[0].text;
}

TEST(StepHandler, AStepThatKeepsFailingEndsTheCommandWithAMessage) {
    HandlerBench b;
    int calls = 0;
    EXPECT_THROW(b.handler.Run([&] {
        ++calls;
        throw cad::BlockNotDefined("Latblock");
    }),
                 CommandEnd);
    EXPECT_EQ(calls, StepHandler::kMaxAttempts);
    // The callback only counts and defines no block, so the step fails on each attempt, and the
    // callback runs after the last one too.
    EXPECT_EQ(b.defined, StepHandler::kMaxAttempts);
    ASSERT_FALSE(b.prompter.shown.empty());
    EXPECT_NE(b.prompter.shown.back().text.find("keeps failing"), std::string::npos);
}

TEST(StepHandler, SkipsOrEndsByTheErrorNumber) {
    HandlerBench b;
    int calls = 0;
    b.handler.Run([&] {
        ++calls;
        throw cad::CadError(kErrSkipStep, "skip");
    });
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(b.handler.Run([] { throw cad::InvalidInput("bad"); }), CommandEnd);
    EXPECT_NE(b.prompter.shown.back().text.find("bad"), std::string::npos);
}

}  // namespace
}  // namespace talvo::capture
