#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>

class QByteArray;
class TStream;
class TMemoryStream;

// ---- Secrets in memory ----
//
// QString shares one buffer between its copies (implicit sharing) and only copies it when
// one of them is written to. A password therefore lives in exactly one QString that nobody
// copies: it is passed on by const reference, and wiped through the one that holds it.

// Overwrites the characters of text with zeros and empties it. Only a buffer that text alone
// holds is overwritten: writing into a shared one would change the other copies as well, so a
// shared buffer is merely let go (its last holder must wipe it).
void WipeString(QString& text);
// The same for bytes (an encoded password, key material).
void WipeBytes(QByteArray& bytes);

// A password kept in a buffer of its own that is overwritten when the password is replaced or
// dropped. It cannot be copied; Text() is for passing the password on by reference. The text a
// user typed also lives in the editor that received it; that copy is the editor's to drop.
class TSecretText {
public:
    TSecretText() = default;
    // Copies text into a new buffer that nothing else shares.
    explicit TSecretText(QStringView text);
    // Takes over text's buffer (made unshared first), leaving text empty.
    explicit TSecretText(QString&& text);
    TSecretText(TSecretText&& other) noexcept;
    TSecretText& operator=(TSecretText&& other) noexcept;
    TSecretText(const TSecretText&) = delete;
    TSecretText& operator=(const TSecretText&) = delete;
    ~TSecretText();

    const QString& Text() const { return m_text; }
    bool IsEmpty() const { return m_text.isEmpty(); }
    void Clear() { WipeString(m_text); }

private:
    QString m_text;
};

// ---- The password-protected container ----
//
// Layout (integers little-endian):
//   0   33 bytes  signature "QUILLERY-3-70-CSV-WITH-PASSWORD" 0x0A 0x0D
//   33   2 bytes  format word, 2012 (a larger one comes from a newer program and is refused)
//   35  12 bytes  check record of the password
//   47  ...       body: the binary record stream, XORed with the password's keystream
//
// Derivations (every constant below is frozen: a container can be read only with the values
// that wrote it):
//   padded   The password itself when it has at least 6 UTF-16 code units. A shorter,
//            non-empty one gets code units appended up to 6; the unit at position p
//            (0-based) is '!' + (S + 7 p + 13 u[p mod n]) mod 94, where u are the password's
//            n code units and S is their sum: printable ASCII, so that the padded password
//            encodes to UTF-8 without loss. The padding adds no strength (the password "a"
//            and its 6-character padded form open the same files); it keeps the rule that
//            every container is derived from a password of at least 6 characters.
//   master   Argon2id (libsodium crypto_pwhash, version 1.3) of the UTF-8 bytes of the padded
//            password (QString::toUtf8, which writes a lone surrogate as '?'), 32 bytes, salt kSalt, kPasswordHashOps passes over kPasswordHashMemory
//            bytes (one lane).
//   check    The first 12 bytes of crypto_kdf_derive_from_key (BLAKE2b) of master, subkey
//            kCheckSubkeyId, 16 bytes, context kKdfContext (16 is the smallest subkey).
//   body key crypto_kdf_derive_from_key of master, subkey kBodySubkeyId, 32 bytes, kKdfContext.
//   body     XORed with the XChaCha20 keystream of the body key and the 24-byte nonce
//            kNoncePrefix + the body's length (64-bit little-endian). The bytes are visited
//            from the last to the first; byte i is combined with keystream byte i, so the
//            result does not depend on the order of the visit, and XOR being its own
//            inverse, the same pass unscrambles.
//
// What this does not give: the layout has no field for a salt or a nonce, so equal passwords
// give equal keys in every file, and two bodies of the same length under the same password
// share their keystream. Nothing authenticates the body: a changed byte shows only when the
// record reader fails.

// The kinds of file that the probe tells apart.
enum TProtectedFileKind {
    pfPlain = 0,        // not a protected file
    pfOldProtected = 1, // protected in an older format that is recognised but not read
    pfProtected = 2,    // this container
};

// The keys that one password gives: derived once, slowly on purpose (a guessing attack pays
// the same), and wiped when released. Holding them lets a caller check a password and then
// load or save with it without deriving again.
class TProtectionKeys {
public:
    static constexpr int kCheckSize = 12;
    using TCheckRecord = std::array<unsigned char, kCheckSize>;

    // Derives the keys of the padded password; raises Exception when the memory that the
    // password hash needs cannot be had.
    explicit TProtectionKeys(const QString& password);
    ~TProtectionKeys();
    TProtectionKeys(const TProtectionKeys&) = delete;
    TProtectionKeys& operator=(const TProtectionKeys&) = delete;

    const TCheckRecord& CheckRecord() const { return m_checkRecord; }
    // True when the 12 stored bytes equal the check record; compared in constant time.
    bool Verifies(const unsigned char* stored) const;
    // XORs the whole stream, in place, with the keystream of its length; the stream is left
    // at position 0. Applied twice it gives back the bytes it started from.
    void Scramble(TStream& body) const;

private:
    TCheckRecord m_checkRecord{};
    std::array<unsigned char, 32> m_bodyKey{};
};

// Tells protected files from plain ones, checks a password against a file, and writes and
// reads the container. The routines that take a password derive its keys (about a fifth of a
// second); those that take TProtectionKeys reuse keys already derived.
class TProtecter {
public:
    static constexpr char kSignature[] = "QUILLERY-3-70-CSV-WITH-PASSWORD\x0A\x0D";
    static constexpr int kSignatureSize = 33;
    static constexpr char kOldSignature[] = "PASSWORDED\x0A\x16\x02\x07";
    static constexpr int kOldSignatureSize = 14;
    static constexpr quint16 kFormat = 2012;
    static constexpr int kHeaderSize = kSignatureSize + 2 + TProtectionKeys::kCheckSize;

    static constexpr int kPaddedLength = 6;
    static constexpr char kSalt[] = "QUILLERY-SALT-V1";          // crypto_pwhash_SALTBYTES
    // libsodium's "interactive" Argon2id cost: about 0.1 to 0.3 s and 64 MiB per derivation,
    // paid once when a table is opened or saved; a guesser pays it for every password tried.
    static constexpr unsigned long long kPasswordHashOps = 2;
    static constexpr size_t kPasswordHashMemory = size_t(64) << 20;
    static constexpr char kKdfContext[] = "QlyProt1";             // crypto_kdf_CONTEXTBYTES
    static constexpr std::uint64_t kCheckSubkeyId = 1;
    static constexpr std::uint64_t kBodySubkeyId = 2;
    static constexpr char kNoncePrefix[] = "QUILLERY-BODY-V1";    // 16 of the nonce's 24 bytes

    // The password extended to 6 code units when it is shorter and not empty.
    static TSecretText PadPassword(const QString& password);

    // pfProtected when the file is longer than the signature and starts with it, or when its
    // first bytes still look like the container's header (most of the signature in place, also
    // in a file cut short inside it, or the format word behind it): a damaged container is
    // taken for one, and never read as plain text. Else pfOldProtected when it is longer than the old signature and
    // starts with that; else pfPlain. A file that cannot be opened or read raises EFileError
    // naming it: a failed call tells nothing about the file.
    static TProtectedFileKind GetFileKind(const QString& fileName);
    // The same for an open file, read from its start; the position is left at 0.
    static TProtectedFileKind GetFileKind(TStream& file);

    // Raises EStreamError with message 3361 naming the file when a protected file ends inside
    // the container's header (cut short: no password opens it), EFileError when it cannot be
    // opened.
    static void CheckWhole(const QString& fileName);

    // True when the check record stored in the file belongs to the password; an empty
    // password is False without touching the file. Raises EFileError when the file cannot be
    // opened and EStreamError (message 3361) when it is shorter than the header. Neither the signature nor
    // the format word is looked at.
    static bool CheckPassword(const QString& fileName, const QString& password);
    static bool CheckPassword(const QString& fileName, const TProtectionKeys& keys);

    // Scrambles body in place (its bytes change) and writes the whole container to dest at
    // dest's position.
    static void Save(TMemoryStream& body, const QString& password, TStream& dest);
    static void Save(TMemoryStream& body, const TProtectionKeys& keys, TStream& dest);

    // Reads the container from source's position to its end and leaves the unscrambled body
    // in body, at position 0. The signature and the check record are not compared (callers
    // probe the file and check the password first; a wrong password gives bytes that the
    // record reader refuses). A format word above 2012 raises EStreamError with message
    // 3232; a container shorter than its header raises EStreamError with message 3361.
    static void Load(TStream& source, const QString& password, TMemoryStream& body);
    static void Load(TStream& source, const TProtectionKeys& keys, TMemoryStream& body);
};
