/*
 * Hands out matrix pointers from a free list and adds a block when it runs dry; existing blocks
 * never move, so pointers stay valid.
 */
#include "System/MatrixPool.h"

CMatrixPool::CMatrixPool() { AddBlock(); }

CMatrixPool::~CMatrixPool() = default;

void CMatrixPool::AddBlock()
{
    m_blocks.push_back(std::make_unique<SBlock>());
    SBlock& block = *m_blocks.back();
    // Pushed backwards, so the first Alloc from a block returns matrix 0.
    for (std::size_t i = kBlockMatrices; i-- > 0;)
        m_free.push_back(&block.matrices[i]);
}

D3DXMATRIX* CMatrixPool::Alloc()
{
    if (m_free.empty())
        AddBlock();
    D3DXMATRIX* m = m_free.back();
    m_free.pop_back();
    return m;
}

void CMatrixPool::Free(D3DXMATRIX* matrix)
{
    if (matrix)
        m_free.push_back(matrix);
}
