#include "AvatarArt.h"

#include <array>
#include <cstdint>

namespace pelto::devbackend {

namespace {

// FNV-1a over the seed's UTF-8 bytes: stable across runs and machines.
std::uint32_t seedHash(const QString &seed) {
    std::uint32_t hash = 2166136261u;
    for (char byte : seed.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619u;
    }
    return hash;
}

// Takes `count` choices out of the hash, a few bits at a time.
class Picker {
public:
    explicit Picker(std::uint32_t hash)
        : m_state(hash) {}
    int pick(int count) {
        // xorshift, so later picks do not repeat the first ones' bits.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return int(m_state % std::uint32_t(count));
    }

private:
    std::uint32_t m_state;
};

const std::array<const char *, 8> kBackgrounds = {"#b6e3f4", "#c0aede", "#d1d4f9", "#ffd5dc",
                                                  "#ffdfbf", "#c8f2d4", "#f9e1a8", "#a9d6e5"};
const std::array<const char *, 8> kFaces = {"#f4a261", "#e76f51", "#2a9d8f", "#8ab17d",
                                            "#e9c46a", "#6d6875", "#5a8dee", "#f28482"};

} // namespace

QByteArray drawThumbsAvatar(const QString &seed) {
    Picker p(seedHash(seed) | 1u);
    const char *background = kBackgrounds[std::size_t(p.pick(int(kBackgrounds.size())))];
    const char *face = kFaces[std::size_t(p.pick(int(kFaces.size())))];
    const int tilt = p.pick(21) - 10;
    const int eyes = p.pick(3);
    const int mouth = p.pick(3);
    const bool cheeks = p.pick(2) == 1;

    QByteArray svg;
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\" width=\"100\" "
           "height=\"100\">";
    svg += "<rect width=\"100\" height=\"100\" fill=\"" + QByteArray(background) + "\"/>";
    svg += "<g transform=\"rotate(" + QByteArray::number(tilt) + " 50 60)\">";
    // The thumb: a tall rounded shape rising from the bottom edge.
    svg += "<rect x=\"24\" y=\"26\" width=\"52\" height=\"90\" rx=\"26\" fill=\"" +
           QByteArray(face) + "\"/>";
    switch (eyes) {
    case 0: // round eyes
        svg += "<circle cx=\"40\" cy=\"50\" r=\"4\" fill=\"#1f1d2b\"/>"
               "<circle cx=\"60\" cy=\"50\" r=\"4\" fill=\"#1f1d2b\"/>";
        break;
    case 1: // happy, closed
        svg += "<path d=\"M35 51 q5 -6 10 0 M55 51 q5 -6 10 0\" stroke=\"#1f1d2b\" "
               "stroke-width=\"3\" fill=\"none\" stroke-linecap=\"round\"/>";
        break;
    default: // a wink
        svg += "<circle cx=\"40\" cy=\"50\" r=\"4\" fill=\"#1f1d2b\"/>"
               "<path d=\"M55 51 h10\" stroke=\"#1f1d2b\" stroke-width=\"3\" "
               "stroke-linecap=\"round\"/>";
        break;
    }
    switch (mouth) {
    case 0: // smile
        svg += "<path d=\"M40 64 q10 10 20 0\" stroke=\"#1f1d2b\" stroke-width=\"3\" "
               "fill=\"none\" stroke-linecap=\"round\"/>";
        break;
    case 1: // open laugh
        svg += "<path d=\"M39 62 h22 q0 12 -11 12 q-11 0 -11 -12 z\" fill=\"#1f1d2b\"/>";
        break;
    default: // small grin
        svg += "<path d=\"M44 66 q6 5 12 0\" stroke=\"#1f1d2b\" stroke-width=\"3\" "
               "fill=\"none\" stroke-linecap=\"round\"/>";
        break;
    }
    if (cheeks) {
        svg += "<circle cx=\"33\" cy=\"61\" r=\"4\" fill=\"#ffffff\" fill-opacity=\"0.35\"/>"
               "<circle cx=\"67\" cy=\"61\" r=\"4\" fill=\"#ffffff\" fill-opacity=\"0.35\"/>";
    }
    svg += "</g></svg>";
    return svg;
}

} // namespace pelto::devbackend
