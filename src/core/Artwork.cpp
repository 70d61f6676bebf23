/*
 * Maps each picture id to the bytes compiled into the plug-in and turns those bytes into
 * juce::Image objects. A request runs getEntry for the bytes, then load, which rejects an absent
 * or empty block, then decode, which checks a PNG's chunk structure before JUCE's format readers
 * see it. loadShared goes through one process-wide SharedPictures object. That object decodes each
 * id on its first request and hands the same image to later callers until JUCE shuts down.
 * meterFace, programStrip and stripAtFrameSide only translate numbers and frame sides into ids;
 * they decode nothing.
 */
#include "Artwork.h"

#include "VellmorinArtworkData.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace
{
using Artwork::Id;
namespace Data = VellmorinArtworkData;

// Holds the images of loadShared until JUCE shuts down (see Artwork.h for why not ImageCache).
class SharedPictures : private juce::DeletedAtShutdown
{
public:
    SharedPictures() = default;
    // Clearing the singleton pointer on deletion means no later getInstance call returns this
    // object once DeletedAtShutdown has deleted it.
    ~SharedPictures() override { clearSingletonInstance(); }

    // Returns the cached image of id, decoding it first while the slot is still null. A failed
    // decode leaves the slot null, so the next call for that picture tries again rather than
    // keeping an empty result.
    juce::Image get (Id id)
    {
        // Decoding under the picture's own lock is deliberate: a second caller of the same
        // picture waits instead of decoding it too, while callers of other pictures (a new
        // instance's lamps while a window decodes its knob strip) go on.
        const std::lock_guard<std::mutex> hold (locks[(size_t) id]);
        auto& image = images[(size_t) id];
        if (image.isNull())
            image = Artwork::load (id);
        return image;
    }

    // With false, getInstance may create a fresh object if a call arrives after shutdown has
    // deleted the previous one; concurrent first calls are serialized inside getInstance, so they
    // share one instance.
    JUCE_DECLARE_SINGLETON (SharedPictures, false)

private:
    // One mutex per picture, indexed like images by the Id's numeric value; idCount sizes both
    // arrays so every enumerator has a slot.
    std::array<std::mutex, (size_t) Artwork::idCount> locks;
    // A null image marks a picture not yet decoded, or one whose decode failed; once filled, a
    // slot is only read until the object is deleted.
    std::array<juce::Image, (size_t) Artwork::idCount> images;

    JUCE_DECLARE_NON_COPYABLE (SharedPictures)
};

JUCE_IMPLEMENT_SINGLETON (SharedPictures)

std::uint32_t readBigEndian (const unsigned char* bytes)
{
    // PNG stores chunk lengths and checksums most significant byte first; for example the bytes 00
    // 00 01 02 give 258.
    return ((std::uint32_t) bytes[0] << 24) | ((std::uint32_t) bytes[1] << 16) | ((std::uint32_t) bytes[2] << 8)
           | bytes[3];
}

// Table-driven CRC-32 in the form PNG chunks use: the register starts with all bits set, each byte
// is folded in through one lookup, and the result is inverted at the end.
std::uint32_t pngCrc (const unsigned char* bytes, std::size_t size)
{
    static const auto table = []
    {
        std::array<std::uint32_t, 256> entries {};
        for (std::uint32_t n = 0; n < 256; ++n)
        {
            auto c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();

    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xffu] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

// JUCE's PNG reader does not fail cleanly on a damaged block (a block cut short crashes it), so
// a PNG is handed to it only when its chunks run complete up to IEND, each with its checksum.
bool isIntactPng (const unsigned char* bytes, std::size_t size)
{
    static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    std::size_t offset = sizeof (signature);
    if (size < offset || std::memcmp (bytes, signature, offset) != 0)
        return false;

    // Each chunk is a 4-byte length, a 4-byte type, length bytes of data and a 4-byte checksum, so
    // 12 bytes is the smallest chunk. Comparing size - offset cannot wrap, because offset never
    // exceeds size.
    while (size - offset >= 12)
    {
        const auto length = (std::size_t) readBigEndian (bytes + offset);
        // Written as a subtraction so a huge length field cannot overflow offset + length + 12. A
        // length of 100 with only 50 bytes left rejects the block here.
        if (length > size - offset - 12)
            return false;
        const auto* type = bytes + offset + 4;
        // The checksum covers the type and the data, length + 4 bytes, and sits right after them.
        if (pngCrc (type, length + 4) != readBigEndian (type + 4 + length))
            return false;
        // Success comes at the first intact IEND chunk; any bytes after it are not examined.
        if (std::memcmp (type, "IEND", 4) == 0)
            return true;
        offset += length + 12;
    }
    // Data that ends before an IEND chunk is refused, including a block holding only the
    // signature.
    return false;
}

// Only four signature bytes are compared. A block that merely starts like a PNG is therefore still
// checked in full by isIntactPng, while anything else, such as the JPEG background, goes straight
// to JUCE.
bool looksLikePng (const unsigned char* bytes, std::size_t size)
{
    return size >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}
}   // namespace

// Relies on meterFace1 to meterFace21 being consecutive enumerators. Number 3 gives meterFace1 +
// 2, i.e. meterFace3; 22 gives statusFace; 0 or 23 give nothing.
std::optional<Artwork::Id> Artwork::meterFace (int number)
{
    if (number >= 1 && number <= meterFaceCount)
        return static_cast<Id> ((int) Id::meterFace1 + number - 1);
    if (number == meterFaceCount + 1)
        return Id::statusFace;
    return std::nullopt;
}

// Same arithmetic over the consecutive program strips: 1 gives programStrip1, 11 gives
// programStrip11, and 12 gives nothing.
std::optional<Artwork::Id> Artwork::programStrip (int number)
{
    if (number >= 1 && number <= programStripCount)
        return static_cast<Id> ((int) Id::programStrip1 + number - 1);
    return std::nullopt;
}

// Looks the pair up in a fixed table in which each full-size strip also lists itself at its own
// side. For example (knobStrip, 66) gives knobStrip66 and (loadSpinner, 300) gives loadSpinner
// itself. (knobStrip, 165) gives nothing, as does any id other than the three strips.
std::optional<Artwork::Id> Artwork::stripAtFrameSide (Id strip, int side)
{
    struct Rendition
    {
        Id strip, picture;
        int side;
    };
    static constexpr Rendition renditions[] = {
        { Id::knobStrip, Id::knobStrip, 250 },          { Id::knobStrip, Id::knobStrip66, 66 },
        { Id::knobStrip, Id::knobStrip120, 120 },       { Id::modeKnobStrip, Id::modeKnobStrip, 250 },
        { Id::modeKnobStrip, Id::modeKnobStrip66, 66 }, { Id::modeKnobStrip, Id::modeKnobStrip120, 120 },
        { Id::loadSpinner, Id::loadSpinner, 300 },      { Id::loadSpinner, Id::loadSpinner165, 165 },
    };
    for (const auto& rendition : renditions)
        if (rendition.strip == strip && rendition.side == side)
            return rendition.picture;
    return std::nullopt;
}

// Returns a pointer into the embedded data and its byte count; nothing is decoded here.
Artwork::Entry Artwork::getEntry (Id id)
{
    switch (id)
    {
        // clang-format off
        case Id::bypassLampLit:        return { Data::bypass_on_png, Data::bypass_on_pngSize };
        case Id::bypassLampUnlit:      return { Data::bypass_off_png, Data::bypass_off_pngSize };
        case Id::frontPlate:           return { Data::front_plate_png, Data::front_plate_pngSize };
        case Id::frameOverlay:         return { Data::frame_overlay_png, Data::frame_overlay_pngSize };
        case Id::meterFace1:           return { Data::meter_face_01_png, Data::meter_face_01_pngSize };
        case Id::meterFace2:           return { Data::meter_face_02_png, Data::meter_face_02_pngSize };
        case Id::meterFace3:           return { Data::meter_face_03_png, Data::meter_face_03_pngSize };
        case Id::meterFace4:           return { Data::meter_face_04_png, Data::meter_face_04_pngSize };
        case Id::meterFace5:           return { Data::meter_face_05_png, Data::meter_face_05_pngSize };
        case Id::meterFace6:           return { Data::meter_face_06_png, Data::meter_face_06_pngSize };
        case Id::meterFace7:           return { Data::meter_face_07_png, Data::meter_face_07_pngSize };
        case Id::meterFace8:           return { Data::meter_face_08_png, Data::meter_face_08_pngSize };
        case Id::meterFace9:           return { Data::meter_face_09_png, Data::meter_face_09_pngSize };
        case Id::meterFace10:          return { Data::meter_face_10_png, Data::meter_face_10_pngSize };
        case Id::meterFace11:          return { Data::meter_face_11_png, Data::meter_face_11_pngSize };
        case Id::meterFace12:          return { Data::meter_face_12_png, Data::meter_face_12_pngSize };
        case Id::meterFace13:          return { Data::meter_face_13_png, Data::meter_face_13_pngSize };
        case Id::meterFace14:          return { Data::meter_face_14_png, Data::meter_face_14_pngSize };
        case Id::meterFace15:          return { Data::meter_face_15_png, Data::meter_face_15_pngSize };
        case Id::meterFace16:          return { Data::meter_face_16_png, Data::meter_face_16_pngSize };
        case Id::meterFace17:          return { Data::meter_face_17_png, Data::meter_face_17_pngSize };
        case Id::meterFace18:          return { Data::meter_face_18_png, Data::meter_face_18_pngSize };
        case Id::meterFace19:          return { Data::meter_face_19_png, Data::meter_face_19_pngSize };
        case Id::meterFace20:          return { Data::meter_face_20_png, Data::meter_face_20_pngSize };
        case Id::meterFace21:          return { Data::meter_face_21_png, Data::meter_face_21_pngSize };
        case Id::statusFace:           return { Data::meter_status_png, Data::meter_status_pngSize };
        case Id::programStrip1:        return { Data::program_01_png, Data::program_01_pngSize };
        case Id::programStrip2:        return { Data::program_02_png, Data::program_02_pngSize };
        case Id::programStrip3:        return { Data::program_03_png, Data::program_03_pngSize };
        case Id::programStrip4:        return { Data::program_04_png, Data::program_04_pngSize };
        case Id::programStrip5:        return { Data::program_05_png, Data::program_05_pngSize };
        case Id::programStrip6:        return { Data::program_06_png, Data::program_06_pngSize };
        case Id::programStrip7:        return { Data::program_07_png, Data::program_07_pngSize };
        case Id::programStrip8:        return { Data::program_08_png, Data::program_08_pngSize };
        case Id::programStrip9:        return { Data::program_09_png, Data::program_09_pngSize };
        case Id::programStrip10:       return { Data::program_10_png, Data::program_10_pngSize };
        case Id::programStrip11:       return { Data::program_11_png, Data::program_11_pngSize };
        case Id::knobStrip:            return { Data::knob_strip_png, Data::knob_strip_pngSize };
        case Id::modeKnobStrip:        return { Data::mode_knob_strip_png, Data::mode_knob_strip_pngSize };
        case Id::loadSpinner:          return { Data::load_spinner_png, Data::load_spinner_pngSize };
        case Id::inputClipWarning:     return { Data::clip_in_warning_png, Data::clip_in_warning_pngSize };
        case Id::inputClipDanger:      return { Data::clip_in_danger_png, Data::clip_in_danger_pngSize };
        case Id::outputClipWarning:    return { Data::clip_out_warning_png, Data::clip_out_warning_pngSize };
        case Id::outputClipDanger:     return { Data::clip_out_danger_png, Data::clip_out_danger_pngSize };
        case Id::noDevice:             return { Data::no_device_png, Data::no_device_pngSize };
        case Id::presetPageBackground: return { Data::preset_page_jpg, Data::preset_page_jpgSize };
        case Id::makerLogo:            return { Data::maker_logo_png, Data::maker_logo_pngSize };
        case Id::folderIcon:           return { Data::folder_icon_png, Data::folder_icon_pngSize };
        case Id::knobStrip66:          return { Data::knob_strip_66_png, Data::knob_strip_66_pngSize };
        case Id::knobStrip120:         return { Data::knob_strip_120_png, Data::knob_strip_120_pngSize };
        case Id::modeKnobStrip66:      return { Data::mode_knob_strip_66_png, Data::mode_knob_strip_66_pngSize };
        case Id::modeKnobStrip120:     return { Data::mode_knob_strip_120_png, Data::mode_knob_strip_120_pngSize };
        case Id::loadSpinner165:       return { Data::load_spinner_165_png, Data::load_spinner_165_pngSize };
            // clang-format on
    }
    // An Id value outside the enumerators, such as an integer cast to Id, matches no case and
    // reaches this null entry, which load turns into an empty image.
    return { nullptr, 0 };
}

juce::Image Artwork::decode (const void* data, std::size_t size)
{
    if (data == nullptr)
        return {};
    const auto* bytes = static_cast<const unsigned char*> (data);
    // A block that starts like a PNG but fails the chunk check yields an empty image. Other data,
    // and PNGs that pass, go to JUCE's loader, which picks the format from the bytes.
    if (looksLikePng (bytes, size) && ! isIntactPng (bytes, size))
        return {};
    return juce::ImageFileFormat::loadFrom (data, size);
}

juce::Image Artwork::load (Id id)
{
    const auto entry = getEntry (id);
    // Checking size <= 0 before the cast matters: a negative int would otherwise become a huge
    // size_t.
    if (entry.data == nullptr || entry.size <= 0)
        return {};
    return decode (entry.data, (std::size_t) entry.size);
}

juce::Image Artwork::loadShared (Id id)
{
    // getInstance creates the shared table on the first call in the process; every later call,
    // from any instance, reaches the same object.
    return SharedPictures::getInstance()->get (id);
}

int Artwork::frameCount (const juce::Image& strip)
{
    // Integer division drops a partial frame: a strip 250 wide and 45100 high gives 180. A zero
    // width, as in an empty image, returns 0 instead of dividing by zero.
    return strip.getWidth() > 0 ? strip.getHeight() / strip.getWidth() : 0;
}
