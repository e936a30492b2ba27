/*
 * Converts text between GBK and UTF-8 with iconv and registers the converter as the legacy codec.
 * Both directions share one conversion loop and one lock, and differ only in the descriptor they
 * pass.
 */
#include "platform/text/text_support.h"

#include "base/text_codec.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace rivelo::platform {
namespace {

// iconv wrapper; one descriptor per direction, used under a lock (iconv_t is not thread-safe).
class GbkCodec final : public LegacyCodec {
public:
    GbkCodec() : toUtf8_(iconv_open("UTF-8", "GBK")), fromUtf8_(iconv_open("GBK", "UTF-8")) {}

    bool decode(std::string_view bytes, std::string& utf8) const override {
        return convert(toUtf8_, bytes, utf8);
    }
    bool encode(std::string_view utf8, std::string& bytes) const override {
        return convert(fromUtf8_, utf8, bytes);
    }

private:
    bool convert(iconv_t cd, std::string_view in, std::string& out) const {
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            return false;
        }
        std::lock_guard lock(mu_);
        // Returns the descriptor to its initial state, so a call that failed midway leaves nothing
        // behind for this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A first guess: 100 bytes get 208, and two-byte GBK characters that become three bytes
        // each need 150.
        out.assign(in.size() * 2 + 8, '\0');
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        while (srcLeft > 0) {
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) {
                    // iconv has already advanced src and dst past what it converted. Resizing may
                    // move the buffer, so dst is rebuilt from the count of bytes used.
                    const auto used = out.size() - dstLeft;
                    out.resize(out.size() * 2);
                    dst = out.data() + used;
                    dstLeft = out.size() - used;
                    continue;
                }
                return false; // invalid or incomplete sequence
            }
        }
        out.resize(out.size() - dstLeft);
        return true;
    }

    iconv_t toUtf8_;
    iconv_t fromUtf8_;
    mutable std::mutex mu_;
};

} // namespace

void installTextSupport() {
    // Static, so the registered pointer stays valid after this function returns.
    static GbkCodec codec;
    setLegacyCodec(&codec);
}

} // namespace rivelo::platform
