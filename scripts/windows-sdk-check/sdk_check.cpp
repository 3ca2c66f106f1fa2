// Each library does one real piece of work under Windows (Wine), so a wrong build
// (missing export, wrong TLS back end, broken threads) fails here rather than in Kelda.
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>
#include <xlsxwriter.h>
#include <zint.h>
#include <zip.h>
#include <zlib.h>
#ifdef SDK_CHECK_LIBPQ
#include <libpq-fe.h>
#endif

TEST(WindowsSdk, SodiumSecretboxRoundTrips) {
  ASSERT_GE(sodium_init(), 0);
  unsigned char key[crypto_secretbox_KEYBYTES], nonce[crypto_secretbox_NONCEBYTES];
  randombytes_buf(key, sizeof key);
  randombytes_buf(nonce, sizeof nonce);
  const unsigned char msg[] = "kelda";
  unsigned char box[crypto_secretbox_MACBYTES + sizeof msg], out[sizeof msg];
  crypto_secretbox_easy(box, msg, sizeof msg, nonce, key);
  ASSERT_EQ(crypto_secretbox_open_easy(out, box, sizeof box, nonce, key), 0);
  EXPECT_EQ(std::memcmp(out, msg, sizeof msg), 0);
}

TEST(WindowsSdk, SqliteWithDebianOptions) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_threadsafe(), 1);
  // UPDATE ... LIMIT only parses when the amalgamation was generated with the option.
  EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES(1),(2); UPDATE t SET a=3 LIMIT 1;",
                         nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST(WindowsSdk, CurlUsesSchannel) {
  const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
  ASSERT_NE(v->ssl_version, nullptr);
  EXPECT_NE(std::string(v->ssl_version).find("Schannel"), std::string::npos) << v->ssl_version;
}

TEST(WindowsSdk, ZipAndZlibRoundTrip) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  ASSERT_NE(src, nullptr);
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  static const char text[] = "가나다 kelda kelda kelda kelda";
  zip_source_t* f = zip_source_buffer(za, text, sizeof text, 0);
  ASSERT_GE(zip_file_add(za, "a.txt", f, ZIP_FL_ENC_UTF_8), 0);
  ASSERT_EQ(zip_close(za), 0);
  zip_stat_t st;
  zip_stat_init(&st);
  ASSERT_EQ(zip_source_stat(src, &st), 0);
  EXPECT_GT(st.size, 22u);  // more than an empty archive's end record
  zip_source_free(src);

  unsigned char packed[256], unpacked[256];
  uLongf plen = sizeof packed, ulen = sizeof unpacked;
  ASSERT_EQ(compress(packed, &plen, reinterpret_cast<const Bytef*>(text), sizeof text), Z_OK);
  ASSERT_EQ(uncompress(unpacked, &ulen, packed, plen), Z_OK);
  EXPECT_EQ(std::memcmp(unpacked, text, sizeof text), 0);
}

TEST(WindowsSdk, ZintEncodesVector) {
  zint_symbol* s = ZBarcode_Create();
  s->symbology = BARCODE_CODE128;
  ASSERT_LT(ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>("8801234567893"), 0), ZINT_ERROR);
  ASSERT_LT(ZBarcode_Buffer_Vector(s, 0), ZINT_ERROR);
  EXPECT_NE(s->vector, nullptr);
  ZBarcode_Delete(s);
}

TEST(WindowsSdk, XlsxwriterWritesAWorkbook) {
  char path[] = "sdk_check.xlsx";
  lxw_workbook* wb = workbook_new(path);
  ASSERT_NE(wb, nullptr);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "시트");
  worksheet_write_string(ws, 0, 0, "고객", nullptr);
  EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
  std::remove(path);
}

TEST(WindowsSdk, PosixThreads) {
  int x = 0;
  std::thread t([&] { x = 1; });
  t.join();
  EXPECT_EQ(x, 1);
}

#ifdef SDK_CHECK_LIBPQ
TEST(WindowsSdk, LibpqReportsARefusedConnection) {
  EXPECT_GE(PQlibVersion(), 150000);
  // Port 1 on the loopback: nothing listens, so the library must get as far as the
  // socket and come back with a message (Winsock started, error text formatted).
  PGconn* c = PQconnectdb("host=127.0.0.1 port=1 dbname=x user=x connect_timeout=5");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(PQstatus(c), CONNECTION_BAD);
  EXPECT_NE(std::string(PQerrorMessage(c)).find("127.0.0.1"), std::string::npos) << PQerrorMessage(c);
  PQfinish(c);
}
#endif
