#include "unProtection.h"

#include "baException.h"
#include "baFileStream.h"
#include "baStream.h"
#include "cuLocalization.h"

#include <QByteArray>
#include <QtEndian>

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <exception>

static_assert(sizeof(TProtecter::kSignature) - 1 == TProtecter::kSignatureSize);
static_assert(sizeof(TProtecter::kOldSignature) - 1 == TProtecter::kOldSignatureSize);
static_assert(TProtecter::kHeaderSize == 47);
static_assert(sizeof(TProtecter::kSalt) - 1 == crypto_pwhash_SALTBYTES);
static_assert(sizeof(TProtecter::kKdfContext) - 1 == crypto_kdf_CONTEXTBYTES);
static_assert(sizeof(TProtecter::kNoncePrefix) - 1 + 8 == crypto_stream_xchacha20_NONCEBYTES);

namespace {

constexpr int kMessageNewerFormat = 3232;
constexpr int kMessageCutShort = 3361;
constexpr size_t kMasterKeySize = 32;
// The body is scrambled in pieces of whole keystream blocks (64 bytes), so that a large body
// is never copied whole.
constexpr qint64 kChunkSize = qint64(1) << 16;
constexpr qint64 kKeystreamBlock = 64;

void EnsureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw Exception(QStringLiteral("The cryptography library could not be started"));
}

// The padding code unit for position p of a password of n code units whose sum is sum.
char16_t PaddingUnit(const QString& password, quint32 sum, int position)
{
    const quint32 unit = password.at(position % password.size()).unicode();
    return char16_t(u'!' + (sum + 7u * quint32(position) + 13u * unit) % 94u);
}

// Argon2id of the padded password's UTF-8 bytes; every intermediate copy is wiped.
void DeriveMasterKey(const QString& password, unsigned char* master)
{
    EnsureSodium();
    TSecretText padded = TProtecter::PadPassword(password);
    QByteArray utf8 = padded.Text().toUtf8();
    const int failed = crypto_pwhash(master, kMasterKeySize, utf8.constData(), size_t(utf8.size()),
                                     reinterpret_cast<const unsigned char*>(TProtecter::kSalt),
                                     TProtecter::kPasswordHashOps, TProtecter::kPasswordHashMemory,
                                     crypto_pwhash_ALG_ARGON2ID13);
    WipeBytes(utf8);
    if (failed) throw Exception(QStringLiteral("Not enough memory to derive the key of the password"));
}

// The 24-byte nonce of a body of the given length.
std::array<unsigned char, crypto_stream_xchacha20_NONCEBYTES> BodyNonce(qint64 length)
{
    std::array<unsigned char, crypto_stream_xchacha20_NONCEBYTES> nonce{};
    constexpr size_t prefixSize = sizeof(TProtecter::kNoncePrefix) - 1;
    std::memcpy(nonce.data(), TProtecter::kNoncePrefix, prefixSize);
    qToLittleEndian(quint64(length), nonce.data() + prefixSize);
    return nonce;
}

// A container that ends inside its header was cut short: no password opens it, and the user is
// told so rather than given "Stream read error" or asked for a password in vain.
void CheckHeaderWhole(TStream& source, const QString& fileName)
{
    if (source.GetSize() - source.GetPosition() < TProtecter::kHeaderSize)
        throw EStreamError(LoadMessageFmt(kMessageCutShort, {fileName}));
}

// Reads the 47 bytes of the header, refusing a newer format. Neither the signature nor the
// check record is compared.
void ReadHeader(TStream& source)
{
    CheckHeaderWhole(source, source.Name());
    std::array<unsigned char, TProtecter::kHeaderSize> header{};
    source.ReadBuffer(header.data(), TProtecter::kSignatureSize + 2);
    if (qFromLittleEndian<quint16>(header.data() + TProtecter::kSignatureSize) > TProtecter::kFormat)
        throw EStreamError(LoadMessage(kMessageNewerFormat));
    source.ReadBuffer(header.data() + TProtecter::kSignatureSize + 2, TProtectionKeys::kCheckSize);
}

// At least this many of the signature's bytes in their places make a damaged signature: text
// that merely starts like it does not come near.
constexpr int kDamagedSignatureMatches = TProtecter::kSignatureSize / 2 + 1;

int MatchingBytes(const QByteArray& head, const char* signature, int signatureSize)
{
    int matches = 0;
    for (int i = 0; i < signatureSize && i < head.size(); ++i) matches += head[i] == signature[i];
    return matches;
}

// Whether the first bytes of a file resemble the container's header: most of the signature in
// place, or the format word right behind it (bytes 0xDC 0x07, which no UTF-8 text holds and no
// other text at that place does in practice). Such a file read as text would give garbage
// records, and a save of them would destroy the container for good; a file cut short inside
// its signature is such a file too. A file shorter than most of the signature tells nothing.
bool LooksProtected(const QByteArray& head)
{
    if (MatchingBytes(head, TProtecter::kSignature, TProtecter::kSignatureSize) >= kDamagedSignatureMatches)
        return true;
    return head.size() >= TProtecter::kSignatureSize + 2 &&
           qFromLittleEndian<quint16>(head.constData() + TProtecter::kSignatureSize) == TProtecter::kFormat;
}

} // namespace

// ---- Secrets in memory ----

void WipeString(QString& text)
{
    if (text.isDetached()) sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text = QString();
}

void WipeBytes(QByteArray& bytes)
{
    if (bytes.isDetached()) sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes = QByteArray();
}

TSecretText::TSecretText(QStringView text) : m_text(text.data(), text.size()) {}

TSecretText::TSecretText(QString&& text) : m_text(std::move(text))
{
    if (!m_text.isDetached()) m_text = QString(m_text.constData(), m_text.size());
}

TSecretText::TSecretText(TSecretText&& other) noexcept : m_text(std::move(other.m_text)) {}

TSecretText& TSecretText::operator=(TSecretText&& other) noexcept
{
    if (this != &other) {
        WipeString(m_text);
        m_text = std::move(other.m_text);
    }
    return *this;
}

TSecretText::~TSecretText()
{
    WipeString(m_text);
}

// ---- Keys ----

TProtectionKeys::TProtectionKeys(const QString& password)
{
    unsigned char master[kMasterKeySize];
    DeriveMasterKey(password, master);
    unsigned char check[crypto_kdf_BYTES_MIN];
    crypto_kdf_derive_from_key(check, sizeof check, TProtecter::kCheckSubkeyId, TProtecter::kKdfContext, master);
    crypto_kdf_derive_from_key(m_bodyKey.data(), m_bodyKey.size(), TProtecter::kBodySubkeyId,
                               TProtecter::kKdfContext, master);
    std::memcpy(m_checkRecord.data(), check, kCheckSize);
    sodium_memzero(check, sizeof check);
    sodium_memzero(master, sizeof master);
}

TProtectionKeys::~TProtectionKeys()
{
    sodium_memzero(m_checkRecord.data(), m_checkRecord.size());
    sodium_memzero(m_bodyKey.data(), m_bodyKey.size());
}

bool TProtectionKeys::Verifies(const unsigned char* stored) const
{
    return sodium_memcmp(stored, m_checkRecord.data(), kCheckSize) == 0;
}

void TProtectionKeys::Scramble(TStream& body) const
{
    const qint64 size = body.GetSize();
    const auto nonce = BodyNonce(size);
    QByteArray chunk;
    // From the last piece to the first; a piece starts on a keystream block, whose number
    // tells the cipher where in the keystream it stands.
    for (qint64 start = size > 0 ? (size - 1) / kChunkSize * kChunkSize : -1; start >= 0; start -= kChunkSize) {
        const qint64 count = std::min(kChunkSize, size - start);
        chunk.resize(qsizetype(count));
        auto* bytes = reinterpret_cast<unsigned char*>(chunk.data());
        body.SetPosition(start);
        body.ReadBuffer(bytes, count);
        crypto_stream_xchacha20_xor_ic(bytes, bytes, quint64(count), nonce.data(), quint64(start / kKeystreamBlock),
                                       m_bodyKey.data());
        body.SetPosition(start);
        body.WriteBuffer(bytes, count);
    }
    body.SetPosition(0);
}

// ---- The container ----

TSecretText TProtecter::PadPassword(const QString& password)
{
    const qsizetype length = password.size();
    if (length == 0 || length >= kPaddedLength) return TSecretText(password);
    quint32 sum = 0;
    for (QChar unit : password) sum += unit.unicode();
    QString padded(kPaddedLength, Qt::Uninitialized);
    std::copy(password.cbegin(), password.cend(), padded.begin());
    for (int position = int(length); position < kPaddedLength; ++position)
        padded[position] = PaddingUnit(password, sum, position);
    return TSecretText(std::move(padded));
}

void TProtecter::CheckWhole(const QString& fileName)
{
    TFileStream file(fileName, TFileMode::OpenRead);
    CheckHeaderWhole(file, fileName);
}

TProtectedFileKind TProtecter::GetFileKind(const QString& fileName)
{
    TFileStream file(fileName, TFileMode::OpenRead);
    return GetFileKind(file);
}

TProtectedFileKind TProtecter::GetFileKind(TStream& file)
{
    const qint64 size = file.GetSize();
    QByteArray head(qsizetype(std::min<qint64>(size, kSignatureSize + 2)), Qt::Uninitialized);
    file.SetPosition(0);
    file.ReadBuffer(head.data(), head.size());
    file.SetPosition(0);
    if (size > kSignatureSize && head.startsWith(QByteArrayView(kSignature, kSignatureSize))) return pfProtected;
    if (LooksProtected(head)) return pfProtected;
    if (size > kOldSignatureSize && head.startsWith(QByteArrayView(kOldSignature, kOldSignatureSize)))
        return pfOldProtected;
    return pfPlain;
}

bool TProtecter::CheckPassword(const QString& fileName, const QString& password)
{
    if (password.isEmpty()) return false;
    const TProtectionKeys keys(password);
    return CheckPassword(fileName, keys);
}

bool TProtecter::CheckPassword(const QString& fileName, const TProtectionKeys& keys)
{
    std::array<unsigned char, kHeaderSize> header{};
    {
        TFileStream file(fileName, TFileMode::OpenRead);
        CheckHeaderWhole(file, fileName);
        file.ReadBuffer(header.data(), kHeaderSize);
    }
    return keys.Verifies(header.data() + kSignatureSize + 2);
}

void TProtecter::Save(TMemoryStream& body, const QString& password, TStream& dest)
{
    const TProtectionKeys keys(password);
    Save(body, keys, dest);
}

void TProtecter::Save(TMemoryStream& body, const TProtectionKeys& keys, TStream& dest)
{
    keys.Scramble(body);
    unsigned char format[2];
    qToLittleEndian(kFormat, format);
    dest.WriteBuffer(kSignature, kSignatureSize);
    dest.WriteBuffer(format, sizeof format);
    dest.WriteBuffer(keys.CheckRecord().data(), TProtectionKeys::kCheckSize);
    dest.CopyFrom(body, 0);
}

void TProtecter::Load(TStream& source, const QString& password, TMemoryStream& body)
{
    const TProtectionKeys keys(password);
    Load(source, keys, body);
}

void TProtecter::Load(TStream& source, const TProtectionKeys& keys, TMemoryStream& body)
{
    ReadHeader(source);
    const qint64 size = std::max<qint64>(source.GetSize() - source.GetPosition(), 0);
    body.SetSize(size);
    body.SetPosition(0);
    if (size > 0) body.CopyFrom(source, size);
    keys.Scramble(body);
}
