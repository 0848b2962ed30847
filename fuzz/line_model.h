#pragma once
// A plain model of the line list: the pieces of the text split at every CR LF
// (at least one piece; the empty text is one empty piece). An empty last piece
// is no line. Append is worked out on the pieces, never on the text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class LineModel {
public:
    explicit LineModel(std::string_view text = {}) : m_pieces(split(text)) {}

    static std::vector<std::string> split(std::string_view text)
    {
        std::vector<std::string> pieces;
        std::size_t start = 0;
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == '\r' && text[i + 1] == '\n') {
                pieces.emplace_back(text.substr(start, i - start));
                start = i + 2;
                ++i;
            }
        }
        pieces.emplace_back(text.substr(start));
        return pieces;
    }

    std::size_t lineCount() const { return m_pieces.back().empty() ? m_pieces.size() - 1 : m_pieces.size(); }

    std::string line(std::size_t i) const { return i < lineCount() ? m_pieces[i] : std::string(); }

    std::string wholeText() const
    {
        std::string text = m_pieces[0];
        for (std::size_t i = 1; i < m_pieces.size(); ++i)
            text += "\r\n" + m_pieces[i];
        return text;
    }

    // After an empty last piece (empty text, or a final CR LF) s fills that
    // piece and a CR LF follows it; otherwise a CR LF comes first and s starts
    // a new piece.
    void append(std::string_view s)
    {
        const std::vector<std::string> parts = split(s);
        const bool fillsLastPiece = m_pieces.back().empty();
        if (fillsLastPiece)
            m_pieces.pop_back();
        m_pieces.insert(m_pieces.end(), parts.begin(), parts.end());
        if (fillsLastPiece)
            m_pieces.emplace_back(); // opened by the CR LF after s
    }

    void clear() { m_pieces.assign(1, std::string()); }

private:
    std::vector<std::string> m_pieces;
};
