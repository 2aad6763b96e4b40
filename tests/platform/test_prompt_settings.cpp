/*
 * Checks how questions are answered without a user and how the in-memory settings store treats
 * missing, mistyped and nested entries. Code under test reaches the prompt through
 * plat::GetPrompt(), so a scope object swaps in a scripted prompt and puts the former one back
 * when it ends.
 */
#include <gtest/gtest.h>

#include "platform/prompt.h"
#include "platform/settings.h"
#include "support/scripted.h"

TEST(Prompt, DefaultAnswerFollowsTypeAndDefaultButton)
{
    struct Case {
        UINT flags;
        int answer;
    };
    // The default-button flag selects by position within the button set: the third button of yes,
    // no, cancel is cancel. An icon flag does not change the answer.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::DefaultAnswer(c.flags), c.answer) << c.flags;
}

TEST(Prompt, ScriptedAnswersAndHistory)
{
    testsupport::ScriptedPrompt prompt;
    // One answer is queued for two questions, so the second has to fall back to its default
    // button.
    prompt.QueueAnswer(IDNO);
    {
        testsupport::PromptScope scope(prompt);
        EXPECT_EQ(plat::GetPrompt().MessageBox("Stop?\rReally?", MB_YESNO | MB_ICONQUESTION), IDNO);
        EXPECT_EQ(plat::GetPrompt().MessageBox("Done."), IDOK);   // script ran out: default button
    }
    // The prompt is declared outside the scope, so its history can still be read after it has been
    // replaced.
    ASSERT_EQ(prompt.Count(), 2u);
    EXPECT_EQ(prompt.History()[0].text, "Stop?\rReally?");
    EXPECT_EQ(prompt.History()[0].flags, MB_YESNO | MB_ICONQUESTION);
    // Back to the silent prompt.
    EXPECT_EQ(plat::GetPrompt().MessageBox("x", MB_YESNO | MB_DEFBUTTON2), IDNO);
    // An unchanged count shows that the last question did not reach the scripted prompt.
    EXPECT_EQ(prompt.Count(), 2u);
}

TEST(Settings, MissingValuesGiveDefaultsAndKindsConvert)
{
    plat::MemorySettingsStore s;
    EXPECT_EQ(s.GetProfileString("Settings", "Port", "/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(s.GetProfileInt("Settings", "Baud", 9600), 9600);
    // Filled beforehand to show that a failed read leaves the caller's bytes alone.
    std::vector<std::uint8_t> bin{9};
    EXPECT_FALSE(s.GetProfileBinary("Settings", "Pos", bin));
    EXPECT_EQ(bin, std::vector<std::uint8_t>{9});

    s.WriteProfileInt("Settings", "Baud", 115200);
    s.WriteProfileString("Settings", "Name", "deploy 1");
    s.WriteProfileString("Settings", "Bad", "12x");
    s.WriteProfileBinary("Settings", "Pos", {1, 2, 3});
    EXPECT_EQ(s.GetProfileInt("Settings", "Baud", 0), 115200);
    EXPECT_EQ(s.GetProfileString("Settings", "Baud"), "115200");
    EXPECT_EQ(s.GetProfileInt("Settings", "Bad", 5), 5);   // a corrupt number gives the default
    EXPECT_TRUE(s.GetProfileBinary("Settings", "Pos", bin));
    EXPECT_EQ(bin, (std::vector<std::uint8_t>{1, 2, 3}));

    // Removing a section also removes those below it after a backslash. "Settings2" merely begins
    // with the same letters, so a plain prefix comparison would delete too much.
    s.WriteProfileInt("Settings\\CT", "Baud", 1);
    s.WriteProfileInt("Settings2", "Baud", 2);
    s.Remove("Settings");
    EXPECT_FALSE(s.Contains("Settings", "Name"));
    EXPECT_FALSE(s.Contains("Settings\\CT", "Baud"));
    EXPECT_TRUE(s.Contains("Settings2", "Baud"));   // another instance's section stays
}
