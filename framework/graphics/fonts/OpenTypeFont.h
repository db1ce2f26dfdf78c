#pragma once
// One face of a TrueType or OpenType file (a single font or one member of a collection), read
// in place from shared immutable bytes: the table directory, names, vertical metrics, one
// character map, horizontal metrics, kerning (kern and GPOS pair adjustments) and glyph
// outlines (glyf or CFF). It never rasterises and never hints. A parsed face is immutable and
// holds no caches, so any number of threads may query it at once.
//
// Every read is bounds-checked against the whole data: a byte beyond the end reads as 0, so
// damaged optional tables give defaults instead of failures. Work per outline is bounded by
// the limits of FontLimits.h.
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "framework/core/String.h"
#include "framework/graphics/fonts/FontData.h"
#include "framework/graphics/fonts/internal/FontBytes.h"
#include "framework/graphics/geometry/AffineTransform.h"
#include "framework/graphics/paths/Path.h"

namespace morvel {

class CffOutlines;

class OpenTypeFont {
public:
    struct Table {
        uint32_t offset = 0;  // from the start of the data
        uint32_t length = 0;
    };
    using Data = FontData;

    // 0 for fewer than 12 bytes or an unknown signature, 1 for a single font, the stated
    // member count of a collection (at most INT32_MAX). Nothing else is checked.
    static int getNumFontsInFile(std::span<const uint8_t> data);

    // Parses face faceIndex of the bytes, which the face keeps alive. Null on failure, with one
    // of "font too small", "font index out of range", "not a TrueType/OpenType font", "missing
    // required font tables", "font has no outlines" written to error when one is given.
    static std::shared_ptr<OpenTypeFont> create(std::shared_ptr<const Data> data, int faceIndex,
                                                String* error = nullptr);

    ~OpenTypeFont();
    OpenTypeFont(const OpenTypeFont&) = delete;
    OpenTypeFont& operator=(const OpenTypeFont&) = delete;

    // The directory record of a table ("head", "CFF "), or null when the face lacks it.
    const Table* find(const char (&tag)[5]) const;

    // The glyph of a code point; 0 when the chosen character map has none.
    uint32_t getGlyphIndex(uint32_t codePoint) const;
    // Advance width in font units; half an em without horizontal metrics.
    int getAdvanceWidth(uint32_t glyph) const;
    // Left side bearing in font units; 0 without horizontal metrics.
    int getLeftSideBearing(uint32_t glyph) const;
    // Horizontal adjustment between two glyphs in font units (negative: closer); GPOS pair
    // adjustments of the "kern" feature first, then the kern table; 0 when neither knows it.
    int getKerning(uint32_t left, uint32_t right) const;
    // The outline in font units, y up, non-zero winding: CFF when the face has a CFF reader,
    // else TrueType. Empty for a glyph without outline; partial when the data is damaged or
    // the glyph exceeds the work limits.
    Path getGlyphOutline(uint32_t glyph) const;

    // ---- What the parse kept ----
    const String& getFamilyName() const { return familyName_; }
    const String& getStyleName() const { return styleName_; }
    int getWeight() const { return weight_; }
    bool isItalic() const { return italic_; }
    bool isMonospaced() const { return monospaced_; }
    int getUnitsPerEm() const { return unitsPerEm_; }
    int getAscender() const { return ascender_; }
    int getDescender() const { return descender_; }  // never positive
    int getLineGap() const { return lineGap_; }
    uint32_t getNumGlyphs() const { return numGlyphs_; }
    int getFaceIndex() const { return faceIndex_; }
    bool hasCffOutlines() const { return cff_ != nullptr; }
    // The whole file (every member of a collection) and the face's place in it.
    const std::shared_ptr<const Data>& getData() const { return data_; }

private:
    struct OutlineBudget;

    OpenTypeFont(std::shared_ptr<const Data> data, int faceIndex);

    bool parse(int faceIndex, String* error);
    void parseNames();
    void parseCmap();
    void parseKern();
    void parseGpos();

    // One GPOS pair subtable's answer; found tells whether it covers the pair.
    int gposPair(uint64_t subtable, uint32_t left, uint32_t right, bool& found) const;
    // The glyph's coverage index, -1 when not covered.
    int coverageIndex(uint64_t coverage, uint32_t glyph) const;
    // The glyph's class, 0 when not listed.
    uint32_t classOf(uint64_t classDef, uint32_t glyph) const;

    // Appends the TrueType glyph's contours mapped by transform (composites recurse).
    void glyfOutline(uint32_t glyph, Path& path, const AffineTransform& transform, int depth,
                     OutlineBudget& budget) const;
    void simpleGlyphOutline(uint64_t start, int contours, Path& path, const AffineTransform& transform,
                            OutlineBudget& budget) const;

    std::shared_ptr<const Data> data_;
    detail::FontBytes bytes_;
    int faceIndex_ = 0;
    std::unordered_map<uint32_t, Table> tables_;

    String familyName_;
    String styleName_;
    int weight_ = 400;
    bool italic_ = false;
    bool monospaced_ = false;
    int unitsPerEm_ = 1000;
    int ascender_ = 800;
    int descender_ = -200;
    int lineGap_ = 0;
    uint32_t numGlyphs_ = 0;
    uint32_t numHMetrics_ = 0;
    int locaFormat_ = 0;

    uint64_t cmapSubtable_ = 0;  // absolute offset; 0 = no character map
    uint16_t cmapFormat_ = 0;

    // Tables the queries use, looked up once.
    Table hmtx_{};
    bool hasHmtx_ = false;
    Table loca_{};
    Table glyf_{};
    bool hasGlyf_ = false;
    bool hasLocaAndGlyf_ = false;

    std::unique_ptr<CffOutlines> cff_;

    std::unordered_map<uint64_t, int16_t> kernPairs_;  // (left << 32) | right
    std::vector<uint64_t> pairSubtables_;              // absolute offsets of GPOS pair subtables
};

}  // namespace morvel
