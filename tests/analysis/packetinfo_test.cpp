/*
 * Tests PacketInfo, a per-packet record of values keyed by MediaPacketModel::Key that shares a
 * std::set of seen keys with the other records built on it. The cases cover how each value kind
 * comes back with its own QVariant type, even at type extremes, and how newKeys lists keys in
 * first-set order only in the record that first adds them to the shared set. They also check how
 * rationals and colour enums are stored as text, and the display names returned by keyName.
 */
#include "analysis/packetinfo.h"

#include <gtest/gtest.h>

#include <limits>

using Key = MediaPacketModel::Key;

// Extreme and negative values of each type make any narrowing or conversion in storage visible.
TEST(PacketInfo, EveryKindComesBackAsStored)
{
    std::set<Key> seen;
    PacketInfo record(&seen);
    const struct {
        Key key;
        QVariant expected;
    } cases[] = {
        {MediaPacketModel::SkipReason, QVariant::fromValue<uchar>(255)},
        {MediaPacketModel::Width, QVariant(std::numeric_limits<int>::min())},
        {MediaPacketModel::Height, QVariant(std::numeric_limits<int>::max())},
        {MediaPacketModel::MaxContent, QVariant::fromValue<uint>(std::numeric_limits<uint>::max())},
        {MediaPacketModel::PtsSeconds, QVariant(-1.25e300)},
        {MediaPacketModel::Pts, QVariant::fromValue<qlonglong>(std::numeric_limits<qlonglong>::min())},
        {MediaPacketModel::Dts, QVariant::fromValue<qlonglong>(std::numeric_limits<qlonglong>::max())},
        {MediaPacketModel::PktPos, QVariant::fromValue<qulonglong>(std::numeric_limits<qulonglong>::max())},
        {MediaPacketModel::KeyFrame, QVariant(true)},
        {MediaPacketModel::InterlacedFrame, QVariant(false)},
        {MediaPacketModel::PixFmt, QVariant(QString("yuv420p"))},
        {MediaPacketModel::MediaType, QVariant(QString())},
        {MediaPacketModel::Timecodes, QVariant(QString::fromUtf8("\xe2\x86\x92 caf\xc3\xa9"))},
        {MediaPacketModel::PtsTime, QVariant::fromValue(std::chrono::milliseconds(-42))},
        {MediaPacketModel::ServiceType, QVariant::fromValue(AV_AUDIO_SERVICE_TYPE_KARAOKE)},
    };
    // Picks the set overload from the expected QVariant's type, so each value is stored from its
    // own C++ type; anything else falls through to the audio service type enum.
    for (const auto& c : cases) {
        const QVariant& v = c.expected;
        if (v.metaType() == QMetaType::fromType<uchar>())
            record.set(c.key, v.value<uchar>());
        else if (v.metaType() == QMetaType::fromType<int>())
            record.set(c.key, v.toInt());
        else if (v.metaType() == QMetaType::fromType<uint>())
            record.set(c.key, v.toUInt());
        else if (v.metaType() == QMetaType::fromType<double>())
            record.set(c.key, v.toDouble());
        else if (v.metaType() == QMetaType::fromType<qlonglong>())
            record.set(c.key, v.toLongLong());
        else if (v.metaType() == QMetaType::fromType<qulonglong>())
            record.set(c.key, v.toULongLong());
        else if (v.metaType() == QMetaType::fromType<bool>())
            record.set(c.key, v.toBool());
        else if (v.metaType() == QMetaType::fromType<QString>())
            record.set(c.key, v.toString());
        else if (v.metaType() == QMetaType::fromType<std::chrono::milliseconds>())
            record.set(c.key, v.value<std::chrono::milliseconds>());
        else
            record.set(c.key, v.value<AVAudioServiceType>());
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(MediaPacketModel::keyName(c.key).toStdString());
        const QVariant value = record.value(c.key);
        // The type is checked on its own, since QVariant equality could also hold between values
        // of different types.
        EXPECT_EQ(value.metaType(), c.expected.metaType());
        EXPECT_EQ(value, c.expected);
    }
    EXPECT_FALSE(record.value(MediaPacketModel::Rotation).isValid());
    // Fifteen cases give fifteen keys: the empty MediaType string still counts as a key.
    EXPECT_EQ(record.keys().size(), std::size(cases));
}

// All records share `seen`. Setting Pts twice lists it once, and the later record's Pts is not new
// because the first record already added it.
TEST(PacketInfo, NewKeysOnlyInTheFirstRecordThatSetsThem)
{
    std::set<Key> seen;
    PacketInfo first(&seen);
    first.set(MediaPacketModel::FrameNumber, qulonglong(0));
    first.set(MediaPacketModel::Pts, qlonglong(1));
    first.set(MediaPacketModel::Pts, qlonglong(2)); // a second value replaces the first
    EXPECT_EQ(first.newKeys, (std::vector<Key>{MediaPacketModel::FrameNumber, MediaPacketModel::Pts}));
    EXPECT_EQ(first.value(MediaPacketModel::Pts), QVariant::fromValue<qlonglong>(2));

    PacketInfo later(&seen);
    later.set(MediaPacketModel::Pts, qlonglong(3));
    later.set(MediaPacketModel::SideDataType, QStringLiteral("a"));
    later.set(MediaPacketModel::SideDataType, QStringLiteral("bb"));
    // addKey marks a key as new without giving it a value.
    later.addKey(MediaPacketModel::Rotation);
    EXPECT_EQ(later.newKeys, (std::vector<Key>{MediaPacketModel::SideDataType, MediaPacketModel::Rotation}));
    EXPECT_EQ(later.value(MediaPacketModel::SideDataType), QVariant(QString("bb")));
    EXPECT_FALSE(later.contains(MediaPacketModel::Rotation)); // a key alone holds no value

    // One column may hold mixed kinds.
    PacketInfo text(&seen);
    text.set(MediaPacketModel::PtsAdjusted, QStringLiteral("N/A"));
    PacketInfo number(&seen);
    number.set(MediaPacketModel::PtsAdjusted, 0.5);
    EXPECT_EQ(text.value(MediaPacketModel::PtsAdjusted), QVariant(QString("N/A")));
    EXPECT_EQ(number.value(MediaPacketModel::PtsAdjusted), QVariant(0.5));
}

// A rational is written as numerator, separator and denominator without reduction, so 13250/50000
// stays as given.
TEST(PacketInfo, RationalsAndColourNames)
{
    std::set<Key> seen;
    PacketInfo record(&seen);
    record.set(MediaPacketModel::SampleAspectRatio, AVRational{16, 9}, ':');
    record.set(MediaPacketModel::RedX, AVRational{13250, 50000}, '/');
    record.setColorRange(AVCOL_RANGE_JPEG);
    record.setChromaLocation(AVCHROMA_LOC_UNSPECIFIED);
    EXPECT_EQ(record.value(MediaPacketModel::SampleAspectRatio), QVariant(QString("16:9")));
    EXPECT_EQ(record.value(MediaPacketModel::RedX), QVariant(QString("13250/50000")));
    EXPECT_EQ(record.value(MediaPacketModel::ColorRange), QVariant(QString("pc")));
    EXPECT_EQ(record.value(MediaPacketModel::ChromaLocation), QVariant(QString("unspecified")));
}

// The names are not mechanical: some prefixes are dropped (StreamId gives "Id"), VBV stays upper
// case and DisplayMatrix becomes one word.
TEST(PacketInfo, KeyNames)
{
    EXPECT_EQ(MediaPacketModel::keyName(MediaPacketModel::PictType), "Pict Type");
    EXPECT_EQ(MediaPacketModel::keyName(MediaPacketModel::StereoType), "Type");
    EXPECT_EQ(MediaPacketModel::keyName(MediaPacketModel::StreamId), "Id");
    EXPECT_EQ(MediaPacketModel::keyName(MediaPacketModel::FrameNumber), "Frame Number");
    EXPECT_EQ(MediaPacketModel::keyName(MediaPacketModel::VbvDelay), "VBV Delay");
    EXPECT_EQ(MediaPacketModel::keyName(MediaPacketModel::DisplayMatrix), "Displaymatrix");
    EXPECT_EQ(MediaPacketModel::keyName(MediaPacketModel::SideDataType), "Side data Type");
}
