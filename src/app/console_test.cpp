/*
 * Runs AskYesNo, PrintLine and PrintFormatted against temporary files in place of the terminal. A
 * Dialogue holds the prepared answers and captures the output, from which the tests compare text
 * or count prompts. The console streams are shared state: the destructor puts stdout and stdin
 * back before closing its files, so only one Dialogue may live at a time.
 */
#include "app/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {
// Feeds an answer text to AskYesNo and collects what it wrote.
struct Dialogue {
    FILE* in = tmpfile();
    FILE* out = tmpfile();

    explicit Dialogue(const std::string& answers) {
        fwrite(answers.data(), 1, answers.size(), in);
        fflush(in);
        rewind(in);
        SetConsoleStreams(out, in);
    }
    ~Dialogue() {
        SetConsoleStreams(stdout, stdin);
        fclose(in);
        fclose(out);
    }
    std::string Output() {
        fflush(out);
        std::string text;
        char buf[4096];
        ssize_t n;
        // pread leaves the stream's own position alone, so reading the output in mid-dialogue does
        // not disturb later writes.
        for (off_t at = 0; (n = pread(fileno(out), buf, sizeof buf, at)) > 0; at += n)
            text.append(buf, n);
        return text;
    }
    int TimesAsked() {
        std::string text = Output();
        int count = 0;
        for (size_t at = 0; (at = text.find("Go? [Y/n] ", at)) != std::string::npos; ++at) ++count;
        return count;
    }
};
}  // namespace

// An empty line means yes and end of input no. Another first character, even a space, asks again,
// so j, ja, y takes three prompts.
TEST(AskYesNo, FirstCharacterDecides) {
    struct {
        const char* answers;
        bool yes;
        int asked;
    } cases[] = {
        {"\n", true, 1},       {"y\n", true, 1},  {"Y\n", true, 1},     {"yes\n", true, 1},
        {"n\n", false, 1},     {"N\n", false, 1}, {"nein\n", false, 1}, {"j\nja\ny\n", true, 3},
        {" y\nn\n", false, 2}, {"", false, 1},    {"j\n", false, 2},    {"y", true, 1},
    };
    for (const auto& c : cases) {
        Dialogue dialogue(c.answers);
        EXPECT_EQ(AskYesNo(wxT("Go?")), c.yes) << '"' << c.answers << '"';
        EXPECT_EQ(dialogue.TimesAsked(), c.asked) << '"' << c.answers << '"';
    }
}

TEST(AskYesNo, QuestionStaysOnItsLine) {
    Dialogue dialogue("y\n");
    AskYesNo(wxT("Go?"));
    EXPECT_EQ(dialogue.Output(), "Go? [Y/n] ");
}

TEST(AskYesNo, EndOfInputEndsTheLineAndAnswersNo) {
    Dialogue dialogue("");
    EXPECT_FALSE(AskYesNo(wxT("Go?")));
    EXPECT_EQ(dialogue.Output(), "Go? [Y/n] \n");
}

TEST(AskYesNo, RestOfALongLineAnswersTheNextQuestion) {
    // The first question must take exactly n and 510 x, 511 characters: a shorter read would leave
    // an x and cause a third prompt, a longer one would swallow the y.
    Dialogue dialogue("n" + std::string(510, 'x') + "y\n");
    EXPECT_FALSE(AskYesNo(wxT("Go?")));
    EXPECT_TRUE(AskYesNo(wxT("Go?")));
    EXPECT_EQ(dialogue.TimesAsked(), 2);
}

TEST(PrintLine, WritesTextAndLineEnd) {
    Dialogue dialogue("");
    PrintLine(wxT("a\n\nb"));
    PrintFormatted(wxT("%s Installer\n\n"), wxT("X 1%s"));
    EXPECT_EQ(dialogue.Output(), "a\n\nb\nX 1%s Installer\n\n");
}
