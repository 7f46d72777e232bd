// Build tool: sets the second format GUID of a .chm made by chmcmd, which writes the first one
// twice, and checks that libmspack then opens the file and finds its system data.
#include <mspack.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

using Guid = std::array<unsigned char, 16>;

// {7C01FD10-7BAA-11D0-9E0C-00A0C922E6EC} and {7C01FD11-...}, as stored: little-endian fields.
constexpr Guid kFirstGuid{0x10, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11,
                          0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};
// Differs from the first only in its lowest byte, which little-endian order puts at the front.
constexpr Guid kSecondGuid{0x11, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11,
                           0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};
// The GUIDs lie back to back: 0x18 plus 16 bytes is 0x28, and 16 more end at 0x38, the size of the
// header main() reads.
constexpr std::streamoff kFirstGuidAt = 0x18;
constexpr std::streamoff kSecondGuidAt = 0x28;

int fail(const char* path, const char* why)
{
    std::fprintf(stderr, "fixchmheader: %s: %s\n", path, why);
    return 1;
}

// Runs on libmspack's own file access, as no table is given. The names belong to the header, so
// the search must finish before it is closed.
bool opensWithSystemData(const char* path)
{
    mschm_decompressor* chm = mspack_create_chm_decompressor(nullptr);
    if (!chm)
        return false;
    bool found = false;
    if (mschmd_header* header = chm->open(chm, path)) {
        for (const mschmd_file* f = header->files; f && !found; f = f->next)
            found = std::strcmp(f->filename, "/#SYSTEM") == 0;
        chm->close(chm, header);
    }
    mspack_destroy_chm_decompressor(chm);
    return found;
}

} // namespace

// Returns 0 when the file passes the final check, 1 on failure and 2 on wrong usage. A second run
// finds the second GUID already set and writes nothing.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fixchmheader FILE.chm\n");
        return 2;
    }
    const char* path = argv[1];
    std::fstream chm(path, std::ios::in | std::ios::out | std::ios::binary);
    std::array<unsigned char, 0x38> header{};
    // A file shorter than 0x38 bytes fails here too, as read() must fill the whole array.
    if (!chm || !chm.read(reinterpret_cast<char*>(header.data()), header.size()))
        return fail(path, "cannot read the header");
    if (std::memcmp(header.data(), "ITSF", 4) != 0)
        return fail(path, "not a compiled help file");
    if (std::memcmp(header.data() + kFirstGuidAt, kFirstGuid.data(), kFirstGuid.size()) != 0)
        return fail(path, "unexpected first format GUID");
    const unsigned char* second = header.data() + kSecondGuidAt;
    if (std::memcmp(second, kFirstGuid.data(), kFirstGuid.size()) == 0) {
        // Moves back from the end of the header just read; a stream also needs a seek between
        // reading and writing.
        chm.seekp(kSecondGuidAt);
        chm.write(reinterpret_cast<const char*>(kSecondGuid.data()), kSecondGuid.size());
        // Closing flushes the bytes, so a late write error shows in fail() and libmspack reads the
        // finished file below.
        chm.close();
        if (chm.fail())
            return fail(path, "cannot write the header");
    } else if (std::memcmp(second, kSecondGuid.data(), kSecondGuid.size()) != 0) {
        return fail(path, "unexpected second format GUID");
    } else {
        chm.close();
    }
    if (!opensWithSystemData(path))
        return fail(path, "libmspack cannot open the fixed file");
    return 0;
}
