/*
 * Pure functions over a Chain of rows: each rule reads the chain it is given and answers with the
 * edits to make, without changing its argument. normalize chains three steps, an input repair,
 * then mergeAdjacentConversions, then dropIdentityConversions, and each step runs on a working
 * copy that already holds the edits of the steps before it. As a result, every place in a returned
 * list refers to the chain as it stands once the earlier edits in that list are made. The caller
 * must therefore apply them in order, with apply or with the stack's equivalent on its rows.
 */
#include "filters/formatnegotiation.h"

#include "filters/logging.h"

#include <QDebug>

#include <algorithm>

extern "C" {
#include <libavutil/pixdesc.h>
}

// Stops at the first match, so only elements up to it are traced. An empty list matches nothing,
// which is why negotiateInput tests for an empty list first.
bool isFormatCompatible(const QList<int>& supported, int format)
{
    for (int element : supported) {
        qCDebug(lcFilters).noquote() << QStringLiteral("check if %1 is compatible with %2")
                                    .arg(formatnegotiation::formatName(format), formatnegotiation::formatName(element));
        if (element == format || element == -1)
            return true;
    }
    return false;
}

namespace formatnegotiation {

QString formatName(int format)
{
    // An unknown value such as -1 has no name, and null becomes "none".
    const char* name = av_get_pix_fmt_name(AVPixelFormat(format));
    return name ? QString::fromUtf8(name) : QStringLiteral("none");
}

int outputFormatOfStage(const Chain& chain, int stage)
{
    // Any stage outside 0..2 answers the user input, even one past the last queue.
    if (stage < 0 || stage >= kStageCount)
        return chain.userInput;
    // Walking back passes empty queues over. For queues [A->B], [], [] and stage 2, the answer is
    // B.
    for (int s = stage; s >= 0; --s) {
        if (!chain.queues[s].empty())
            return chain.queues[s].back().output;
    }
    return chain.userInput;
}

int inputFormatOfStage(const Chain& chain, int stage)
{
    // A negative stage counts as the first queue; a stage past the last skips the loop and answers
    // the user output.
    for (int s = std::max(stage, 0); s < kStageCount; ++s) {
        if (!chain.queues[s].empty())
            return chain.queues[s].front().input;
    }
    return chain.userOutput;
}

int chainOutput(const Chain& chain)
{
    return outputFormatOfStage(chain, kLastStage);
}

int chainInput(const Chain& chain)
{
    return inputFormatOfStage(chain, 0);
}

InputChoice negotiateInput(const Chain& chain, int stage, const QList<int>& supported)
{
    // The filter is taken to join at the end of the queue, so it receives whatever that queue
    // currently delivers.
    const int arriving = outputFormatOfStage(chain, stage);
    if (supported.isEmpty() || isFormatCompatible(supported, arriving))
        return {arriving, std::nullopt};
    // For an arriving NV12 and a supported list {BGRA, YUV420P}, the filter is set to BGRA and an
    // NV12->BGRA conversion is appended before it.
    const int wanted = supported.first();
    Edit convert;
    convert.kind = Edit::PushBack;
    convert.stage = stage;
    convert.input = arriving;
    convert.output = wanted;
    return {wanted, convert};
}

std::optional<Edit> closeStage(const Chain& chain, int stage)
{
    // An empty queue has no last row to close.
    if (stage < 0 || stage >= kStageCount || chain.queues[stage].empty())
        return std::nullopt;
    const int output = chain.queues[stage].back().output;
    Edit convert;
    convert.input = output;
    if (stage == kLastStage) {
        if (output == chain.userOutput)
            return std::nullopt;
        convert.kind = Edit::PushBack;
        convert.stage = kLastStage;
        convert.output = chain.userOutput;
        return convert;
    }
    // The conversion opens the next queue and carries its stage, even when that queue is empty
    // and the expected format comes from a later one or from the user output.
    const int next = stage + 1;
    // For stage 0 ending in BGRA, an empty filtering queue and post-filtering starting with
    // YUV420P, this puts a BGRA->YUV420P conversion first in queue 1.
    const int expected = inputFormatOfStage(chain, next);
    if (output == expected)
        return std::nullopt;
    convert.kind = Edit::PushFront;
    convert.stage = next;
    convert.output = expected;
    return convert;
}

std::optional<Edit> userConversion(int userInput, int userOutput)
{
    if (userInput == userOutput)
        return std::nullopt;
    Edit convert;
    convert.kind = Edit::PushFront;
    // A fresh chain's single conversion always goes into the filtering queue.
    convert.stage = 1; // filtering
    convert.input = userInput;
    convert.output = userOutput;
    return convert;
}

namespace {

// The edits made so far, each also made on a working copy of the chain.
struct EditLog
{
    Chain work;
    std::vector<Edit> edits;

    // Applying each edit to work keeps the places of the later edits true to the chain they will
    // meet.
    void make(const Edit& edit)
    {
        edits.push_back(edit);
        apply(work, edit);
    }
};

} // namespace

std::vector<Edit> mergeAdjacentConversions(const Chain& chain)
{
    EditLog log{chain, {}};
    // The conversion on the row just before the current one, if that row holds one; it
    // carries over from the end of one queue to the start of the next, so a run of any length
    // collapses into its first place.
    bool kept = false;
    // The kept place stays valid across merges, because a merge only erases rows after it.
    int keptStage = 0;
    int keptPosition = 0;
    for (int s = 0; s < kStageCount; ++s) {
        for (int i = 0; i < int(log.work.queues[s].size());) {
            const Row& current = log.work.queues[s][i];
            if (!current.conversion) {
                kept = false;
                ++i;
                continue;
            }
            // The first conversion of a run becomes the kept one; later ones fold into it.
            if (!kept) {
                kept = true;
                keptStage = s;
                keptPosition = i;
                ++i;
                continue;
            }
            Edit merge;
            merge.kind = Edit::Merge;
            merge.stage = s;
            merge.position = i;
            merge.keptStage = keptStage;
            merge.keptPosition = keptPosition;
            // The kept row's input is paired with the current row's output: kept A->B followed by
            // B->C becomes A->C at the kept place, and the B->C row goes.
            merge.input = log.work.queues[keptStage][keptPosition].input;
            merge.output = current.output;
            log.make(merge);
            // The row that now follows the merged one is at i again.
        }
    }
    return log.edits;
}

std::vector<Edit> dropIdentityConversions(const Chain& chain)
{
    EditLog log{chain, {}};
    for (int s = 0; s < kStageCount; ++s) {
        for (int i = 0; i < int(log.work.queues[s].size());) {
            const Row& row = log.work.queues[s][i];
            // A conversion from a format to itself is removed. i is not advanced, because the next
            // row slides into place i.
            if (row.conversion && row.input == row.output) {
                Edit drop;
                drop.kind = Edit::Drop;
                drop.stage = s;
                drop.position = i;
                log.make(drop);
            } else {
                ++i;
            }
        }
    }
    return log.edits;
}

std::vector<Edit> normalize(const Chain& chain)
{
    EditLog log{chain, {}};
    // Only the input is repaired: the end of the chain is closed by closeStage.
    const int first = chainInput(log.work);
    if (first != log.work.userInput) {
        Edit convert;
        convert.kind = Edit::PushFront;
        convert.stage = 0;
        convert.input = log.work.userInput;
        convert.output = first;
        log.make(convert);
    }

    // The merge sees the repair just made, so a new front conversion folds into a conversion that
    // directly follows it. The drop then sees the merged rows: A->B followed by B->A becomes A->A,
    // which is dropped.
    for (const Edit& edit : mergeAdjacentConversions(log.work))
        log.make(edit);
    for (const Edit& edit : dropIdentityConversions(log.work))
        log.make(edit);
    return log.edits;
}

void apply(Chain& chain, const Edit& edit)
{
    auto& queue = chain.queues[edit.stage];
    // Every edit writes a fresh conversion row; for Merge this replaces the kept row outright.
    const Row conversion{true, edit.input, edit.output};
    switch (edit.kind) {
    case Edit::PushBack:
        queue.push_back(conversion);
        break;
    case Edit::PushFront:
        queue.insert(queue.begin(), conversion);
        break;
    case Edit::Merge:
        // The kept place lies before the erased one, so the erase does not shift it.
        chain.queues[edit.keptStage][edit.keptPosition] = conversion;
        queue.erase(queue.begin() + edit.position);
        break;
    case Edit::Drop:
        queue.erase(queue.begin() + edit.position);
        break;
    }
}

} // namespace formatnegotiation
