/*
 * Pins the byte format of password-protected containers and the way TProtecter writes, reads,
 * checks and recognises them. Body supplies predictable bytes, KeysFor supplies keys, and Saved
 * and Loaded run them through TProtecter in memory streams, to be compared with fixture files
 * listed in kVectors. One test rebuilds a container with libsodium alone, so the format is held by
 * a second route besides the fixtures. Later tests cover file kinds, wiping of secrets and a round
 * trip of real records. The tests share the key cache in KeysFor, and one of them sets the default
 * language source for its own run and clears it at the end.
 */
#include "unProtection.h"

#include "baException.h"
#include "baStream.h"
#include "cuLocalization.h"
#include "testsupport.h"
#include "unColumns.h"
#include "unRecord.h"
#include "unRecords.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sodium.h>

#include <functional>
#include <iterator>
#include <map>
#include <memory>

// Every derivation costs a fifth of a second on purpose, so each password's keys are
// derived once for the whole test run.

namespace {

// The body of n bytes that the frozen containers hold.
QByteArray Body(int n)
{
    // The bytes run 3, 10, 17 and so on, and repeat after 256. The fixtures hold this very pattern
    // in scrambled form, so changing the formula makes ContainersAreFrozen fail.
    QByteArray body(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) body[i] = char((i * 7 + 3) & 0xFF);
    return body;
}

const TProtectionKeys& KeysFor(const QString& password)
{
    // Entries stay until the process ends and adding one moves no other, so a returned reference
    // stays valid while tests ask for further passwords.
    static std::map<QString, std::unique_ptr<TProtectionKeys>> cache;
    // A new password first gets a null pointer here, which the next line fills. Should the
    // derivation throw, the null stays and the next call tries again.
    auto& keys = cache[password];
    if (!keys) keys = std::make_unique<TProtectionKeys>(password);
    return *keys;
}

QByteArray ReadFile(const QString& fileName)
{
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed open is recorded
    // and an empty array comes back.
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
}

void WriteFile(const QString& fileName, const QByteArray& bytes)
{
    // ASSERT_TRUE leaves this helper alone and the calling test runs on. The file is closed when
    // the function returns, so its bytes can be read straight afterwards.
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray Saved(const QByteArray& body, const TProtectionKeys& keys)
{
    // Save scrambles its source stream in place, so the body goes in through a local stream that
    // is dropped afterwards.
    TMemoryStream bodyStream(body);
    TMemoryStream dest;
    TProtecter::Save(bodyStream, keys, dest);
    return dest.Data();
}

QByteArray Loaded(const QByteArray& container, const TProtectionKeys& keys)
{
    TMemoryStream source(container);
    TMemoryStream body;
    // Load must leave the body rewound, ready to be read from the start. Its exceptions pass
    // through to the caller.
    TProtecter::Load(source, keys, body);
    EXPECT_EQ(body.GetPosition(), 0);
    return body.Data();
}

// A password of each length the padding treats differently, one of them beyond ASCII and
// with a surrogate pair, each with a body of its own length (none, one byte, across a
// keystream block).
struct TVector {
    QString password;
    // Expected body length; the fixture is this much longer than the header, so 65 means a file of
    // 47 + 65 = 112 bytes.
    int bodySize;
    const char* fileName;
};

// The order matters: SecretVector takes index 2 and the padding test index 3. File names count
// UTF-16 code units, so the second password has five: two letters, a surrogate pair and one more
// letter.
const TVector kVectors[] = {
    {QStringLiteral("q"), 0, "password1-body0.bin"},
    {QString::fromUtf16(u"Pa\U0001F600\u00DF"), 1, "password5-body1.bin"},
    {QStringLiteral("secret"), 65, "password6-body65.bin"},
    {QStringLiteral("correct horse battery staple 1234567890!"), 300, "password40-body300.bin"},
};

QString VectorPath(const TVector& vector)
{
    return FixturePath(QStringLiteral("protection/") + QString::fromLatin1(vector.fileName));
}

const TVector& SecretVector()
{
    // This password already has six code units and gets no padding, which lets the derivation test
    // hash the plain word.
    return kVectors[2];
}

} // namespace

TEST(ProtectionPadding, PadsShortPasswordsToSixCodeUnits)
{
    // The fill depends on the characters and their order: "ab" and "ba" get different endings.
    // Length is counted in UTF-16 code units, so the password with the surrogate pair has five and
    // gains one. Empty stays empty, and six or more units come back unchanged.
    const struct {
        QString password;
        QString padded;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("a"), QStringLiteral("aRY`gn")},
        {QStringLiteral("ab"), QStringLiteral("ab]qk!")},
        {QStringLiteral("ba"), QStringLiteral("bajdxr")},
        {QStringLiteral("abcde"), QStringLiteral("abcde&")},
        {QString::fromUtf16(u"Pa\U0001F600\u00DF"), QString::fromUtf16(u"Pa\U0001F600\u00DF3")},
        {QStringLiteral("abcdef"), QStringLiteral("abcdef")},
        {kVectors[3].password, kVectors[3].password},
    };
    for (const auto& c : cases) EXPECT_EQ(TProtecter::PadPassword(c.password).Text(), c.padded) << c.password.toStdString();
}

TEST(ProtectionVectors, ContainersAreFrozen)
{
    for (const TVector& vector : kVectors) {
        SCOPED_TRACE(vector.fileName);
        const TProtectionKeys& keys = KeysFor(vector.password);
        const QByteArray container = ReadFile(VectorPath(vector));
        // Stops the test on a missing or cut fixture before its contents are compared. The empty
        // body gives 47 bytes, the longest 347.
        ASSERT_EQ(container.size(), TProtecter::kHeaderSize + vector.bodySize);
        // Equality byte for byte is possible because nothing random enters a container: the same
        // password and body give the same bytes.
        EXPECT_EQ(Saved(Body(vector.bodySize), keys), container);
        EXPECT_EQ(Loaded(container, keys), Body(vector.bodySize));
        // The check record verifies the password that wrote it and no other one tested.
        for (const TVector& other : kVectors)
            EXPECT_EQ(TProtecter::CheckPassword(VectorPath(vector), KeysFor(other.password)), &other == &vector)
                << other.fileName;
    }
}

// Recomputes a container with libsodium directly from the constants that the header
// documents, over a body long enough to be scrambled in several pieces.
TEST(ProtectionVectors, DerivationsAreTheDocumentedStandardOnes)
{
    const QByteArray password = "secret";
    unsigned char master[32];
    // Argon2id with 2 passes over 64 MiB (64 << 20 bytes) and a salt of exactly 16 bytes, the
    // length libsodium requires. The call fails if that memory cannot be had, hence the assertion
    // before master is used.
    ASSERT_EQ(crypto_pwhash(master, sizeof master, password.constData(), size_t(password.size()),
                            reinterpret_cast<const unsigned char*>("QUILLERY-SALT-V1"), 2, size_t(64) << 20,
                            crypto_pwhash_ALG_ARGON2ID13),
              0);
    // libsodium derives no subkey shorter than 16 bytes, so 16 are made here although the header
    // takes the first 12.
    unsigned char check[16];
    unsigned char bodyKey[32];
    // Subkey numbers 1 and 2 keep the check record and the body key apart, so the bytes stored in
    // the header are not part of the key that scrambles the body. The context must be exactly 8
    // bytes.
    crypto_kdf_derive_from_key(check, sizeof check, 1, "QlyProt1", master);
    crypto_kdf_derive_from_key(bodyKey, sizeof bodyKey, 2, "QlyProt1", master);

    // 200,003 is 3125 blocks of 64 bytes plus 3, so the keystream also has to end inside a block.
    const QByteArray body = Body(200'003);
    QByteArray nonce = "QUILLERY-BODY-V1";
    const quint64 length = quint64(body.size());
    // Appends the body length, low byte first, to the 16 text bytes, which makes the 24 bytes
    // XChaCha20 needs. For 200,003 (0x030D43) they are 43 0D 03 and five zeros.
    for (int i = 0; i < 8; ++i) nonce.append(char((length >> (8 * i)) & 0xFF));
    // Header layout: 33 signature bytes, the format word 2012 (0x07DC) low byte first, then 12
    // check bytes. The body therefore starts at offset 47.
    QByteArray expected = QByteArray(TProtecter::kSignature, 33) + QByteArray("\xDC\x07", 2) +
                          QByteArray(reinterpret_cast<const char*>(check), 12) + body;
    // The XOR runs in place and starts behind the header, which stays unscrambled.
    auto* scrambled = reinterpret_cast<unsigned char*>(expected.data()) + 47;
    crypto_stream_xchacha20_xor(scrambled, scrambled, length, reinterpret_cast<const unsigned char*>(nonce.constData()),
                                bodyKey);

    // Comparing inside EXPECT_TRUE keeps a failure from printing two arrays of 200,050 bytes.
    EXPECT_TRUE(Saved(body, KeysFor(SecretVector().password)) == expected);
}

TEST(ProtectionCheck, PasswordFormDerivesTheSameKeys)
{
    // Passing the password itself goes round the KeysFor cache, so this test pays for a derivation
    // of its own.
    EXPECT_TRUE(TProtecter::CheckPassword(VectorPath(SecretVector()), SecretVector().password));
}

TEST(ProtectionVectors, ContainerStartsAtTheStreamPosition)
{
    const TProtectionKeys& keys = KeysFor(SecretVector().password);
    const QByteArray container = ReadFile(VectorPath(SecretVector()));

    TMemoryStream dest(QByteArray("prefix"));
    // Save writes at the current position, so the stream has to stand behind the prefix first.
    dest.Seek(0, TSeekOrigin::End);
    TMemoryStream body(Body(SecretVector().bodySize));
    TProtecter::Save(body, keys, dest);
    EXPECT_EQ(dest.Data(), "prefix" + container);
    // The caller's body stream is scrambled in place.
    EXPECT_EQ(body.Data(), container.mid(TProtecter::kHeaderSize));

    TMemoryStream source(dest.Data());
    // Skips the six bytes of "prefix"; Load looks for the signature where the stream stands, not
    // at the start of the data.
    source.SetPosition(6);
    TMemoryStream loaded(QByteArray("stale bytes that must go, longer than the body of the container"));
    TProtecter::Load(source, keys, loaded);
    EXPECT_EQ(loaded.Data(), Body(SecretVector().bodySize));
}

TEST(ProtectionLoad, RefusesOnlyNewerFormatWords)
{
    // The message is compared as English text below, so the language is fixed to US English (1033)
    // first and the source is cleared at the end.
    SetUserDefaultLanguageSource([] { return LANGID(1033); });
    const TProtectionKeys& keys = KeysFor(SecretVector().password);
    const QByteArray container = ReadFile(VectorPath(SecretVector()));
    const struct {
        quint16 format;
        bool refused;
    } cases[] = {{0, false}, {2011, false}, {2012, false}, {2013, true}, {0xFFFF, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        QByteArray patched = container;
        // The format word sits right behind the 33 signature bytes, low byte first: 2013 (0x07DD)
        // becomes DD 07.
        patched[33] = char(c.format & 0xFF);
        patched[34] = char(c.format >> 8);
        // Older words, even 0, must give back the same body, so the word takes no part in
        // unscrambling.
        if (!c.refused) {
            EXPECT_EQ(Loaded(patched, keys), Body(SecretVector().bodySize));
            continue;
        }
        TMemoryStream source(patched);
        TMemoryStream body;
        try {
            TProtecter::Load(source, keys, body);
            ADD_FAILURE() << "loaded";
        } catch (const EStreamError& error) {
            EXPECT_EQ(error.Message(), "Unable to load password-protected file created with newer program version");
        }
    }
    SetUserDefaultLanguageSource({});
}

TEST(ProtectionLoad, NeedsTheWholeHeader)
{
    const TProtectionKeys& keys = KeysFor(SecretVector().password);
    const QByteArray container = ReadFile(VectorPath(SecretVector()));
    QTemporaryDir folder;
    const QString shortFile = folder.filePath(QStringLiteral("short.csv"));
    WriteFile(shortFile, container.left(46));

    // An empty stream, one cut in the middle of the format word, and one a single byte short of
    // the 47-byte header.
    for (qsizetype size : {0, 34, 46}) {
        TMemoryStream source(container.left(size));
        TMemoryStream body;
        EXPECT_THROW(TProtecter::Load(source, keys, body), EStreamError) << size;
    }
    // Cut short, the file is damaged for good: said so, naming it, before any password is asked.
    for (const auto& check : std::initializer_list<std::function<void()>>{
             [&] { TProtecter::CheckPassword(shortFile, keys); }, [&] { TProtecter::CheckWhole(shortFile); }}) {
        try {
            check();
            ADD_FAILURE() << "checked";
        } catch (const EStreamError& error) {
            EXPECT_EQ(error.Message(), LoadMessageFmt(3361, {shortFile}));
        }
    }
    EXPECT_NO_THROW(TProtecter::CheckWhole(VectorPath(SecretVector())));
    // A file that is not there raises EFileError, which callers can tell from the EStreamError for
    // a damaged one.
    EXPECT_THROW(TProtecter::CheckPassword(folder.filePath(QStringLiteral("missing.csv")), keys), EFileError);
    // The header by itself is a complete container with an empty body.
    EXPECT_TRUE(Loaded(container.left(47), keys).isEmpty());
}

TEST(ProtectionCheck, EmptyPasswordIsFalseWithoutTheFile)
{
    // The path does not exist and yet nothing is thrown, so the answer must come before the file
    // is opened.
    EXPECT_FALSE(TProtecter::CheckPassword(QStringLiteral("/nonexistent/table.csv"), QString()));
}

TEST(ProtectionProbe, TellsTheKindsApart)
{
    const QByteArray signature(TProtecter::kSignature, TProtecter::kSignatureSize);
    const QByteArray oldSignature(TProtecter::kOldSignature, TProtecter::kOldSignatureSize);
    QByteArray swappedEnd = signature;
    // Leaves 31 of the 33 signature bytes in place, as when a transfer has altered the line end.
    std::swap(swappedEnd[31], swappedEnd[32]);
    // The signature counts from 17 matching bytes upwards: 17 give pfProtected, 16 give pfPlain.
    // With the signature lost, the bytes DC 07 at offset 33 still mark a container, while DC 80
    // does not. The old signature must be whole and have at least one byte after it.
    const struct {
        const char* name;
        QByteArray bytes;
        TProtectedFileKind kind;
    } cases[] = {
        // A container cut short inside its signature is still one, damaged; a file shorter than
        // most of the signature tells nothing.
        {"exactly the signature", signature, pfProtected},
        {"cut after 20 bytes", signature.left(20), pfProtected},
        {"cut after most of the signature", signature.left(17), pfProtected},
        {"cut after less than half the signature", signature.left(16), pfPlain},
        {"cut after one byte", signature.left(1), pfPlain},
        {"signature and one byte", signature + "x", pfProtected},
        {"signature and a header", ReadFile(VectorPath(SecretVector())), pfProtected},
        {"signature with its line end swapped", swappedEnd + "xxxx", pfProtected},
        {"most of the signature", signature.left(17) + QByteArray(20, '_'), pfProtected},
        {"less than half the signature", signature.left(16) + QByteArray(20, '_'), pfPlain},
        {"format word behind a lost signature", QByteArray(33, '\0') + "\xDC\x07" + QByteArray(12, 'k'), pfProtected},
        {"text in the signature's place", QByteArray(33, 'x') + "\xDC\x07" + QByteArray(12, 'k'), pfProtected},
        {"UTF-8 text with a letter at the format word",
         QByteArray(33, 'x') + "\xDC\x80" + QByteArray(12, 'k'), pfPlain},
        {"text that starts like the signature", "QUILLERY;Name;Phone\r\nAnna;Berg;123\r\n", pfPlain},
        {"exactly the old signature", oldSignature, pfPlain},
        {"old signature and text", oldSignature + "x", pfOldProtected},
        {"old signature in a long file", oldSignature + QByteArray(40, 'x'), pfOldProtected},
        {"old signature cut short", oldSignature.left(13) + "xx", pfPlain},
        {"plain text", "Name;Phone\r\nAnna;123\r\n", pfPlain},
        {"empty", QByteArray(), pfPlain},
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        // The case name doubles as the file name, so it must hold no character that a file name
        // forbids.
        const QString fileName = folder.filePath(QString::fromLatin1(c.name));
        WriteFile(fileName, c.bytes);
        EXPECT_EQ(TProtecter::GetFileKind(fileName), c.kind) << c.name;
    }
    // A file that cannot be read is no answer either way.
    EXPECT_THROW(TProtecter::GetFileKind(folder.filePath(QStringLiteral("missing.csv"))), EFileError);
    // A folder exists but cannot be read as a file, and must raise the same error as a missing
    // one.
    EXPECT_THROW(TProtecter::GetFileKind(folder.path()), EFileError);
}

TEST(ProtectionSecrets, SecretTextKeepsABufferOfItsOwn)
{
    const QString typed = QStringLiteral("hunter22");
    const TSecretText copied(typed);
    EXPECT_EQ(copied.Text(), typed);
    // A plain QString copy would share its buffer; different addresses show that wiping the secret
    // cannot reach the caller's text.
    EXPECT_NE(copied.Text().constData(), typed.constData());

    // This string shares its buffer with typed, so the constructor below cannot simply take the
    // buffer over. It must copy the text and still leave the source empty.
    QString shared = typed;
    const TSecretText adopted(std::move(shared));
    EXPECT_TRUE(shared.isEmpty());
    EXPECT_EQ(adopted.Text(), typed);
    EXPECT_NE(adopted.Text().constData(), typed.constData());

    TSecretText moved(QStringLiteral("old"));
    moved = TSecretText(QStringLiteral("new"));
    EXPECT_EQ(moved.Text(), "new");
    moved.Clear();
    EXPECT_TRUE(moved.IsEmpty());
}

TEST(ProtectionSecrets, WipingLeavesOtherCopiesAlone)
{
    QString own(QStringLiteral("password"));
    // A string literal's characters lie in static data; detaching gives the string a buffer of its
    // own that can be overwritten.
    own.detach();
    WipeString(own);
    EXPECT_TRUE(own.isEmpty());

    const QString other = QStringLiteral("password");
    // Both strings now share one buffer. Overwriting it in place would change other as well, so
    // WipeString may merely let go of it.
    QString sharer = other;
    WipeString(sharer);
    EXPECT_TRUE(sharer.isEmpty());
    EXPECT_EQ(other, "password");

    QByteArray bytes("key material");
    const QByteArray sharedBytes = bytes;
    WipeBytes(bytes);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_EQ(sharedBytes, "key material");
}

// The container around a real record stream: every tested password gives back every record,
// another password gives bytes that the record reader refuses, and a table without records
// is its header and the stream's own 10-byte header.
TEST(ProtectionRecords, TableRoundTripsUnderEveryPassword)
{
    TColumns columns;
    columns.EnsureRealColumns(3);
    TRecords records(columns);
    // Covers wide characters, an empty field between filled ones, and a record with nothing but
    // empty fields, which must still be counted.
    const QStringList values[] = {{"Anna", "", "ü€\U0001F600"}, {"Bo", "12", "x"}, {"", "", ""}};
    for (const QStringList& value : values) records.Add(std::make_unique<TRecord>(TFieldValues(value)));
    TRecords empty(columns);

    for (const TVector& vector : kVectors) {
        SCOPED_TRACE(vector.fileName);
        const TProtectionKeys& keys = KeysFor(vector.password);
        // Save scrambles this stream, so the records are written afresh for each password.
        TMemoryStream body;
        records.SaveToBinary(body);
        TMemoryStream container;
        TProtecter::Save(body, keys, container);

        TRecords loaded(columns);
        TMemoryStream stream(Loaded(container.Data(), keys));
        EXPECT_EQ(loaded.LoadFromBinary(stream), 3);
        ASSERT_EQ(loaded.Count(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(loaded[i]->Values().ToStringList(), values[i]);

        // Takes the next password in the table and wraps at the end: index 3 gives (3 + 1) % 4 =
        // 0.
        const TProtectionKeys& wrong = KeysFor(kVectors[(&vector - kVectors + 1) % std::size(kVectors)].password);
        // Load does not check the password; with the wrong keys it returns bytes without
        // complaint, and the record reader is what refuses them.
        TMemoryStream garbage(Loaded(container.Data(), wrong));
        EXPECT_THROW(TRecords(columns).LoadFromBinary(garbage), EStreamError);

        TMemoryStream emptyBody;
        empty.SaveToBinary(emptyBody);
        TMemoryStream emptyContainer;
        TProtecter::Save(emptyBody, keys, emptyContainer);
        // 47 bytes of container header plus the 10-byte header of the record stream.
        EXPECT_EQ(emptyContainer.Data().size(), 57);
    }
}
