/*
 * The UI picture helpers that every picture writer of the sample
 * installation shares (defined in MakeSample.cpp): a picture folder of the
 * UI archive folder written with its three tables, and the plain panels,
 * frames and colour blends the generated dialogs and screens are drawn
 * with. Colours are ARGB words; pictures are written as PNG.
 */
#pragma once

#include "platform/Image.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One named picture of a folder: its frames, one for a still picture.
struct SamplePicture {
    std::string name;
    std::vector<platform::Image> frames;
};

// The folder ("A\B" as the archive names it) under `datas`/UI: each frame
// as a PNG file, with "pid.dat", "ani.dat" and "ann.dat" naming them.
bool WritePictureFolder(const std::filesystem::path& datas, const std::string& folder,
                        const std::vector<SamplePicture>& pictures);

// The channels of `a` and `b` blended, t = 0 giving a.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t);

// A rounded panel: a vertical gradient from `top` to `bottom`, a border of
// `edge` and a title band `band` pixels high of a lighter tone.
platform::Image Panel(std::uint32_t w, std::uint32_t h, std::uint32_t top, std::uint32_t bottom, std::uint32_t edge,
                      std::uint32_t radius, std::uint32_t band);

// A w x h picture of `fill` with a one-pixel `edge` frame.
platform::Image Filled(std::uint32_t w, std::uint32_t h, std::uint32_t fill, std::uint32_t edge);
