/*
 * One protocol message and the buffer of its frame: u16 size (header
 * included), u16 id, then the payload fields in the writer's order, in a
 * fixed 8192-byte buffer with a read and a write cursor. Every field
 * operation is bounded: a write that does not fit is refused, a read past the
 * frame's size yields zeros or an empty text, and either marks the message
 * bad. Callers agree on the fields message by message; copies are meant to be
 * read, not extended.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CMsg {
public:
    static constexpr int kBufferSize = 8192;
    static constexpr int kHeaderSize = 4;

    CMsg();
    CMsg(const CMsg& other);
    CMsg& operator=(const CMsg& other);
    virtual ~CMsg();

    // Both cursors back to the first payload field; size and id stay.
    void Clear();
    // Starts a new frame: id, size 4, cursors at the first payload field.
    CMsg& ID(std::uint16_t id);
    std::uint16_t GetID();
    std::uint16_t GetSize();
    std::uint16_t GetTotalSize();
    std::uint8_t* GetBuff();

    void WriteData(void* data, int n);
    // Null, writing nothing, when the data would reach the buffer's end.
    void* WriteInData(void* data, int n);
    void ReadData(void* out, int n);

    CMsg& operator<<(const char* text);
    CMsg& operator<<(const std::string& text);
    // Unbounded in the caller's buffer (a text may take the rest of the
    // frame); new readers use ReadString.
    CMsg& operator>>(char* out);
    CMsg& operator>>(char*& out);

    // Not exported.
    void WriteU8(int value);
    void WriteU32(int value);
    void ReadU8(std::uint8_t* out);
    void ReadU16(std::uint16_t* out);
    void ReadU32(std::uint32_t* out);
    void ReadU32(std::int32_t* out);
    // Copies at most capacity - 1 bytes and a NUL; a longer text is cut (at a
    // byte boundary: the caller's buffer is never passed) and marks the
    // message bad. The read cursor moves past the whole text.
    void ReadString(char* out, std::size_t capacity);
    void ReadString(std::string& out);

    bool IsBad() const { return m_bad; }
    const std::uint8_t* Data() const { return m_buffer.get(); }
    int ReadPosition() const { return m_read; }
    int WritePosition() const { return m_write; }

private:
    std::uint16_t SizeField() const;
    void SetSizeField(std::uint16_t size);
    // Bytes of the frame still to read, bounded by the buffer.
    int Readable() const;
    // Length of the text at the read cursor and whether its NUL lies inside the frame.
    int TextLength(bool& terminated) const;

    std::unique_ptr<std::uint8_t[]> m_buffer;
    int m_read = kHeaderSize;
    int m_write = kHeaderSize;
    bool m_bad = false;
};
