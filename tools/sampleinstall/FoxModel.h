/*
 * The marriage office's dancing fox, written under `datas`/Avatar: its
 * skeleton "dance0001_fox.hrc", its mesh "dance0001_fox.msh" and the mesh's
 * textures. The fox stands on the man's bones at half his size, so the
 * man's motions, the fox's dance among them, move it as they move him.
 */
#pragma once

#include <filesystem>

bool WriteFoxModel(const std::filesystem::path& datas);
