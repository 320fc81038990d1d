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
    constexpr Dialogue dialogue{
        kConferenceQuestions.size(),
        "the add-conference dialogue did not finish; KOVA.CFG is as it was"};
    console::clrscr();
    if (skipped_after_a_failure(dialogue)) return 1;
    begin_dialogue(dialogue);
    ConfigFile file(ConfigFile::Mode::append, show_waiting_notice);
    if (!file.is_open()) {
        refuse_dialogue(dialogue, file);
        return 1;
    }
    console::textcolor(kWhite);
    file.write("\n");  // the empty line that opens the block
    Asked asked{written_before_waiting(file)};
    ask(conference_questions(), file, asked);
    finish_dialogue(dialogue, file, asked);
    return 1;
}

}  // namespace zuzidez
