#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// True when the list holds the format or -1 (any format). Traces every element it looks at.
bool isFormatCompatible(const QList<int>& supported, int format);

// The pixel-format rules of a filter chain, as pure functions of the chain's formats: each
// answers with the edits to make, and the filter stack carries them out on its rows. Formats
// are FFmpeg pixel format numbers, -1 for none. Stages are the values of
// ImageFilter::FilterStage (pre-filtering, filtering, post-filtering), also the queue indices.
namespace formatnegotiation {

constexpr int kStageCount = 3;
constexpr int kLastStage = kStageCount - 1;

// The FFmpeg name of a format, "none" when it has none.
QString formatName(int format);

// What the rules look at in one row.
struct Row {
    bool conversion = false; // an automatic colour conversion
    int input = -1;
    int output = -1;
    bool operator==(const Row&) const = default;
};

struct Chain {
    std::array<std::vector<Row>, kStageCount> queues;
    int userInput = -1;  // what enters the chain
    int userOutput = -1; // what the chain must deliver
    bool operator==(const Chain&) const = default;
};

// One change to the chain. Places count rows as they stand once the edits before it are made.
struct Edit {
    enum Kind {
        PushBack,  // append conversion(input -> output) to the queue of stage
        PushFront, // put conversion(input -> output) first in the queue of stage
        Merge,     // conversion(input -> output), carrying stage, replaces the conversion at the
                   // kept place; the conversion at (stage, position) that followed it goes
        Drop,      // take out the conversion at (stage, position)
    };
    Kind kind = PushBack;
    int stage = 0;
    int position = 0;
    int keptStage = 0;
    int keptPosition = 0;
    int input = -1;
    int output = -1;
    bool operator==(const Edit&) const = default;
};

// The format leaving the queue of stage: the last output at or before it, else the user input.
int outputFormatOfStage(const Chain& chain, int stage);
// The format expected from the queue of stage onwards: the first input at or after it, else the
// user output.
int inputFormatOfStage(const Chain& chain, int stage);
// The output of the chain's last row, the user input for an empty chain.
int chainOutput(const Chain& chain);
// The input of the chain's first row, the user output for an empty chain.
int chainInput(const Chain& chain);

// A filter about to join the end of the queue of stage: the format it is set to, and the
// conversion put in front of it when it cannot take the arriving one (the first supported
// format is its choice then). An empty list takes anything.
struct InputChoice {
    int format = -1;
    std::optional<Edit> conversion;
    bool operator==(const InputChoice&) const = default;
};
InputChoice negotiateInput(const Chain& chain, int stage, const QList<int>& supported);

// The last row of the queue of stage was just appended: the conversion that returns its
// output to what comes next (the start of the next queue, or the user output at the end).
std::optional<Edit> closeStage(const Chain& chain, int stage);

// The conversion a fresh chain starts with, when the user formats differ.
std::optional<Edit> userConversion(int userInput, int userOutput);

// After every insertion and removal: a conversion in front of the chain when its input is not
// the user input, then runs of neighbouring conversions merged into their first place (also
// across queues), then conversions that change nothing dropped.
std::vector<Edit> normalize(const Chain& chain);
// The two steps of normalize after the input repair, each on its own.
std::vector<Edit> mergeAdjacentConversions(const Chain& chain);
std::vector<Edit> dropIdentityConversions(const Chain& chain);

// Makes an edit on a chain, as the stack makes it on its rows.
void apply(Chain& chain, const Edit& edit);

} // namespace formatnegotiation
