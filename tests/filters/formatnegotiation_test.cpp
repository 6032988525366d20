/*
 * Tests the format negotiation functions on chains of conversion and filter rows held in three
 * queues, pre-filtering, filtering and post-filtering, plus the user's input and output formats.
 * Small helpers build rows, chains and edits, and applied replays a list of edits on a copy of a
 * chain through apply. The table tests compare the edits returned by normalize, negotiateInput,
 * closeStage and userConversion with expected ones; for normalize they also check the resulting
 * chain and that normalising it again asks for nothing. The last test chains negotiate, append,
 * close and normalise the way adding a filter does and checks the chains that result.
 */
#include "filters/formatnegotiation.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace formatnegotiation {

// Readable failure output.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << (row.conversion ? "conv(" : "filter(") << row.input << "->" << row.output << ")";
}

// The names are indexed by edit.kind, so their order has to follow the values of Edit's kind
// enumerators.
void PrintTo(const Edit& edit, std::ostream* out)
{
    static const char* const kinds[] = {"PushBack", "PushFront", "Merge", "Drop"};
    *out << kinds[edit.kind] << "{stage " << edit.stage << " pos " << edit.position << " kept " << edit.keptStage << "/"
         << edit.keptPosition << " " << edit.input << "->" << edit.output << "}";
}

} // namespace formatnegotiation

namespace {

using formatnegotiation::Chain;
using formatnegotiation::Edit;
using formatnegotiation::Row;

constexpr int YUV = 0;   // yuv420p
constexpr int NV12 = 23; // nv12
constexpr int BGRA = 28; // bgra
// Stage numbers index Chain::queues, in the order chain() fills them below.
constexpr int PRE = 0, FILTERING = 1, POST = 2;

// A conversion row changes its input into its output; a filter row takes and gives the same
// format.
Row conv(int in, int out) { return {true, in, out}; }
Row filter(int format) { return {false, format, format}; }

// By default the user input is yuv420p and the user output bgra, so most chains must convert once
// overall.
Chain chain(std::vector<Row> pre, std::vector<Row> filtering, std::vector<Row> post, int userIn = YUV, int userOut = BGRA)
{
    Chain c;
    c.queues = {std::move(pre), std::move(filtering), std::move(post)};
    c.userInput = userIn;
    c.userOutput = userOut;
    return c;
}

// Fields follow Edit's aggregate order: kind, stage, position, keptStage, keptPosition, input,
// output; pushes leave the position and kept fields at zero.
Edit pushBack(int stage, int in, int out) { return {Edit::PushBack, stage, 0, 0, 0, in, out}; }
Edit pushFront(int stage, int in, int out) { return {Edit::PushFront, stage, 0, 0, 0, in, out}; }
// As the expectations below show, the row at stage/position is removed and the kept row becomes
// one conversion from input to output.
Edit merge(int stage, int position, int keptStage, int keptPosition, int in, int out)
{
    return {Edit::Merge, stage, position, keptStage, keptPosition, in, out};
}
// A drop names only the row to remove, so both formats are -1.
Edit drop(int stage, int position) { return {Edit::Drop, stage, position, 0, 0, -1, -1}; }

// The chain is taken by value, so the caller's chain is untouched. Edits run in order because each
// one's positions refer to the chain as the previous edit left it: in the run of three, the second
// merge again removes position 1 only because the first merge already took out the old row there.
Chain applied(Chain c, const std::vector<Edit>& edits)
{
    for (const Edit& edit : edits)
        formatnegotiation::apply(c, edit);
    return c;
}

// edits is the exact list normalize must return, in order; after is the chain that applying them
// must give.
struct NormalizeCase {
    const char* what;
    Chain before;
    std::vector<Edit> edits;
    Chain after;
};

TEST(FormatNegotiation, NormalizeMergesDropsAndRepairsTheInput)
{
    // Worked repair case: the chain begins in yuv420p but the user input is bgra, so a
    // bgra->yuv420p conversion goes in front of PRE, it merges with the filtering queue's
    // yuv420p->bgra into a bgra->bgra row kept in PRE, and that no-op is dropped, leaving every
    // queue empty.
    const NormalizeCase cases[] = {
        {"a consistent chain is left alone",
         chain({}, {conv(YUV, BGRA), filter(BGRA), conv(BGRA, YUV), filter(YUV)}, {conv(YUV, BGRA)}),
         {},
         chain({}, {conv(YUV, BGRA), filter(BGRA), conv(BGRA, YUV), filter(YUV)}, {conv(YUV, BGRA)})},
        {"a conversion and its inverse merge into one that changes nothing, then go",
         chain({}, {conv(YUV, BGRA), conv(BGRA, YUV), filter(YUV)}, {conv(YUV, BGRA)}),
         {merge(FILTERING, 1, FILTERING, 0, YUV, YUV), drop(FILTERING, 0)},
         chain({}, {filter(YUV)}, {conv(YUV, BGRA)})},
        {"a run of three collapses into its first place",
         chain({}, {conv(YUV, NV12), conv(NV12, 12), conv(12, BGRA)}, {}),
         {merge(FILTERING, 1, FILTERING, 0, YUV, 12), merge(FILTERING, 1, FILTERING, 0, YUV, BGRA)},
         chain({}, {conv(YUV, BGRA)}, {})},
        {"a merge across queues stays in the earlier queue",
         chain({conv(YUV, NV12)}, {conv(NV12, BGRA)}, {}),
         {merge(FILTERING, 0, PRE, 0, YUV, BGRA)},
         chain({conv(YUV, BGRA)}, {}, {})},
        {"the merge follows a filter between conversions no further",
         chain({conv(YUV, NV12)}, {filter(NV12), conv(NV12, BGRA)}, {conv(BGRA, YUV)}, YUV, YUV),
         {merge(POST, 0, FILTERING, 1, NV12, YUV)},
         chain({conv(YUV, NV12)}, {filter(NV12), conv(NV12, YUV)}, {}, YUV, YUV)},
        {"a conversion that changes nothing goes",
         chain({}, {conv(BGRA, BGRA), filter(BGRA)}, {}, BGRA, BGRA),
         {drop(FILTERING, 0)},
         chain({}, {filter(BGRA)}, {}, BGRA, BGRA)},
        {"a chain not starting at the user input gets a conversion in front",
         chain({}, {filter(BGRA)}, {}),
         {pushFront(PRE, YUV, BGRA)},
         chain({conv(YUV, BGRA)}, {filter(BGRA)}, {})},
        {"the conversion put in front merges with the one that opened the chain",
         chain({}, {conv(NV12, BGRA), filter(BGRA)}, {}),
         {pushFront(PRE, YUV, NV12), merge(FILTERING, 0, PRE, 0, YUV, BGRA)},
         chain({conv(YUV, BGRA)}, {filter(BGRA)}, {})},
        {"repair, merge and drop cancel out",
         chain({}, {conv(YUV, BGRA)}, {}, BGRA, BGRA),
         {pushFront(PRE, BGRA, YUV), merge(FILTERING, 0, PRE, 0, BGRA, BGRA), drop(PRE, 0)},
         chain({}, {}, {}, BGRA, BGRA)},
        {"an empty chain with differing user formats converts once",
         chain({}, {}, {}),
         {pushFront(PRE, YUV, BGRA)},
         chain({conv(YUV, BGRA)}, {}, {})},
        {"an empty chain with equal user formats stays empty", chain({}, {}, {}, BGRA, BGRA), {}, chain({}, {}, {}, BGRA, BGRA)},
    };
    for (const NormalizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // normalize only reports edits; c.before stays as it was and is changed next through
        // applied.
        const std::vector<Edit> edits = formatnegotiation::normalize(c.before);
        EXPECT_EQ(edits, c.edits);
        EXPECT_EQ(applied(c.before, edits), c.after);
        // A normalised chain needs nothing more.
        EXPECT_EQ(formatnegotiation::normalize(c.after), std::vector<Edit>{});
    }
}

// supported lists the formats a filter accepts; a list holding just -1, or an empty one, accepts
// whatever arrives. expected is the format the filter receives and the conversion, if any, to push
// before it.
struct InputCase {
    const char* what;
    Chain chain;
    int stage;
    QList<int> supported;
    formatnegotiation::InputChoice expected;
};

TEST(FormatNegotiation, InputTakesTheArrivingFormatOrConvertsToTheFirstSupported)
{
    // Here bgra arrives at FILTERING and POST, but PRE, ahead of the conversion, still sees the
    // user input yuv420p.
    const Chain start = chain({}, {conv(YUV, BGRA)}, {});
    // The first entry is yuv420p, so a refused bgra input is converted to yuv420p.
    const QList<int> deinterlace = {YUV, 12, 4, 13, 5, 14};
    const InputCase cases[] = {
        {"accepted", start, FILTERING, {BGRA}, {BGRA, std::nullopt}},
        {"any format", start, FILTERING, {-1}, {BGRA, std::nullopt}},
        {"no list takes anything", start, FILTERING, {}, {BGRA, std::nullopt}},
        {"refused: conversion to the first supported", start, FILTERING, {YUV}, {YUV, pushBack(FILTERING, BGRA, YUV)}},
        {"refused by a longer list", start, FILTERING, deinterlace, {YUV, pushBack(FILTERING, BGRA, YUV)}},
        {"an earlier queue's output arrives", start, POST, {YUV}, {YUV, pushBack(POST, BGRA, YUV)}},
        {"a later queue's output does not", start, PRE, {YUV}, {YUV, std::nullopt}},
        {"an empty chain gets the user input", chain({}, {}, {}), POST, {BGRA}, {BGRA, pushBack(POST, YUV, BGRA)}},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.what);
        const formatnegotiation::InputChoice choice = formatnegotiation::negotiateInput(c.chain, c.stage, c.supported);
        EXPECT_EQ(choice.format, c.expected.format);
        EXPECT_EQ(choice.conversion, c.expected.conversion);
    }
}

struct CloseCase {
    const char* what;
    Chain chain;
    int stage;
    std::optional<Edit> expected;
};

TEST(FormatNegotiation, CloseStageReturnsToWhatComesNext)
{
    // The format a stage must end in is the input of the first later non-empty queue, or the user
    // output when none is left; the conversion goes at the front of the next queue, and at the
    // back of POST when POST itself is closed.
    const CloseCase cases[] = {
        {"the chain ends in the user output", chain({}, {}, {filter(YUV)}), POST, pushBack(POST, YUV, BGRA)},
        {"already the user output", chain({}, {}, {filter(BGRA)}), POST, std::nullopt},
        {"the next queue's input", chain({}, {filter(YUV)}, {filter(NV12)}), FILTERING, pushFront(POST, YUV, NV12)},
        {"the next queue is empty: the user output, in the next queue", chain({}, {filter(YUV)}, {}), FILTERING,
         pushFront(POST, YUV, BGRA)},
        {"the next queue is empty: a later queue's input, in the next queue", chain({filter(YUV)}, {}, {filter(NV12)}), PRE,
         pushFront(FILTERING, YUV, NV12)},
        {"matching the next queue", chain({}, {filter(BGRA)}, {filter(BGRA)}), FILTERING, std::nullopt},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(formatnegotiation::closeStage(c.chain, c.stage), c.expected);
    }
}

TEST(FormatNegotiation, UserConversionOnlyWhenTheFormatsDiffer)
{
    // The user conversion is put at the front of FILTERING, not in PRE.
    EXPECT_EQ(formatnegotiation::userConversion(YUV, BGRA), pushFront(FILTERING, YUV, BGRA));
    EXPECT_FALSE(formatnegotiation::userConversion(BGRA, BGRA).has_value());
}

// The steps the stack takes to add a filter, on formats alone: negotiate, append, close,
// normalise.
Chain added(Chain c, int stage, const QList<int>& supported)
{
    // The negotiated conversion is applied before the filter row is appended, so the row sits
    // after it and receives the chosen format.
    const formatnegotiation::InputChoice choice = formatnegotiation::negotiateInput(c, stage, supported);
    if (choice.conversion)
        formatnegotiation::apply(c, *choice.conversion);
    c.queues[stage].push_back(filter(choice.format));
    // Closing after the append converts the new filter's output back to what follows the stage.
    if (const auto close = formatnegotiation::closeStage(c, stage))
        formatnegotiation::apply(c, *close);
    return applied(c, formatnegotiation::normalize(c));
}

TEST(FormatNegotiation, AddingFiltersGivesTheChainsTheStackMakes)
{
    // An empty chain with the default user formats, given the user conversion, becomes the start
    // every addition below begins from.
    const Chain start = applied(chain({}, {}, {}), {*formatnegotiation::userConversion(YUV, BGRA)});
    ASSERT_EQ(start, chain({}, {conv(YUV, BGRA)}, {}));

    EXPECT_EQ(added(start, FILTERING, {BGRA}), chain({}, {conv(YUV, BGRA), filter(BGRA)}, {}));
    // Trace: negotiation refuses bgra and pushes bgra->yuv420p after the first conversion; closing
    // FILTERING, with POST empty, puts yuv420p->bgra at the front of POST; normalise merges the
    // inverse pair into a no-op and drops it.
    EXPECT_EQ(added(start, FILTERING, {YUV}), chain({}, {filter(YUV)}, {conv(YUV, BGRA)}));
    EXPECT_EQ(added(added(start, FILTERING, {BGRA}), FILTERING, {YUV}),
              chain({}, {conv(YUV, BGRA), filter(BGRA), conv(BGRA, YUV), filter(YUV)}, {conv(YUV, BGRA)}));
}

} // namespace
