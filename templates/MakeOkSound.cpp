// Writes the short chime the maintenance dialog plays after a save: a mono 16-bit PCM WAV
// file of two soft tones, so the sound ships with the program without a binary in the tree.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

void Put(std::vector<char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    constexpr std::uint32_t rate = 22050;
    constexpr double toneSeconds = 0.09;
    const double frequencies[] = {880.0, 1318.5};
    std::vector<std::int16_t> samples;
    for (double frequency : frequencies) {
        const auto count = static_cast<int>(rate * toneSeconds);
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / rate;
            // Fade in and out so the tones do not click.
            const double envelope = std::sin(std::numbers::pi * i / count);
            samples.push_back(static_cast<std::int16_t>(9000.0 * envelope * std::sin(2 * std::numbers::pi * frequency * t)));
        }
    }
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<char> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(out, 16, 4);
    Put(out, 1, 2);         // PCM
    Put(out, 1, 2);         // mono
    Put(out, rate, 4);
    Put(out, rate * 2, 4);  // bytes per second
    Put(out, 2, 2);         // bytes per frame
    Put(out, 16, 2);        // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put(out, dataBytes, 4);
    for (std::int16_t s : samples)
        Put(out, static_cast<std::uint16_t>(s), 2);
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return file ? 0 : 1;
}
