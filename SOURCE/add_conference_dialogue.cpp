#include <array>

#include "config_file.hpp"
#include "console/colours.hpp"
#include "console/console.hpp"
#include "dialogues.hpp"
#include "question.hpp"

namespace zuzidez {

std::string conf, hubnum, pvt, tag, nextmsg;

namespace {

using console::colour::kWhite;

const std::array<Question, 5> kConferenceQuestions = {{
    {"Enter your conference number      ? ", "", "CONF      = ", &conf},
    {"Enter your hub's conference number? ", "", "  HUBNUM  = ", &hubnum},
    {"Allow pvt. messages  Y/N          ? ", "", "  PRIVATE = ", &pvt},
    {"Tag letter                        ? ", "", "  TAG     = ", &tag},
    {"Next message number               ? ", "", "  NEXTMSG = ", &nextmsg},
}};

}  // namespace

std::span<const Question> conference_questions() {
    return kConferenceQuestions;
}

int add() {
    console::clrscr();
    ConfigFile file(ConfigFile::Mode::append, show_waiting_notice);
    if (!file.is_open()) {
        refuse_dialogue(file, kConferenceQuestions.size());
        return 1;
    }
    if (file.waited()) console::clrscr();  // the notice goes with the wait
    console::textcolor(kWhite);
    file.write("\n");  // the empty line that opens the block
    // At a terminal that line is on disk before the first question, so a full disk shows
    // before anything is typed; it is no entry, so the file never ends in part of one.
    Asked asked{written_before_waiting(file)};
    ask(conference_questions(), file, asked);
    finish_dialogue(file, asked);
    return 1;
}

}  // namespace zuzidez
