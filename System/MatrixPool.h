/*
 * A pool of 4x4 matrices for the drawable elements: blocks of 64 matrices
 * aligned to 16 bytes, handed out and taken back through a free list. The
 * matrices handed out hold whatever the last user left. The pool frees its
 * blocks when it goes; a matrix must not be used after that.
 */
#pragma once

#include "platform/D3DXMath.h"

#include <cstddef>
#include <memory>
#include <vector>

class CMatrixPool {
public:
    static constexpr std::size_t kBlockMatrices = 64;

    CMatrixPool();
    CMatrixPool(const CMatrixPool&) = delete;
    CMatrixPool& operator=(const CMatrixPool&) = delete;
    ~CMatrixPool();

    D3DXMATRIX* Alloc();
    // Null is ignored.
    void Free(D3DXMATRIX* matrix);

    std::size_t GetBlockCount() const { return m_blocks.size(); }
    std::size_t GetFreeCount() const { return m_free.size(); }

private:
    struct alignas(16) SBlock {
        D3DXMATRIX matrices[kBlockMatrices];
    };
    void AddBlock();

    std::vector<std::unique_ptr<SBlock>> m_blocks;
    std::vector<D3DXMATRIX*> m_free;
};
