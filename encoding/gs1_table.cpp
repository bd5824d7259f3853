// The GS1 Application Identifiers, one line each as the GS1 General Specifications list them in
// their table of AIs in numerical order (section 3.2), so that each line can be checked against
// that table. A line is parsed when the table is first used; a line that does not parse stops the
// program at once (a test reads the whole table).
//
// Columns, separated by spaces:
//   AI      one AI, or a range of AIs written first-last (3100-3105: the last digit gives the
//           place of the decimal point)
//   Format  as the General Specifications write it: the AI's own digits first (N2, N3, N4), then
//           each part of the data field, joined by '+': N numeric, X the GS1 character set
//           (CSET 82), Y CSET 39, Z CSET 64; a count is a fixed length, ..n at most n characters;
//           a part in brackets may be left out. Where the General Specifications write a date and
//           a time as one part (N10), it is written here as its two parts (N6+N4), each with its
//           own check.
//   FNC1    FNC1 when a separator must follow the field unless it ends the symbol; - for the
//           element strings of predefined length (section 7.8.5), which never take one
//   Checks  one word for each part of the data field, - for none: csum the GS1 check digit
//           (modulo 10, section 7.9), yymmdd a date, yymmd0 a date whose day may be 00 (the
//           month's end), hhmm a time, yymmddhh a date and an hour, hyphen the character '-',
//           country a numeric country code (ISO 3166), country999 the same or 999, countries
//           one to five numeric country codes one after the other, alpha2 a two-letter country
//           code (ISO 3166), currency a numeric currency code (ISO 4217), yesno 0 or 1, gcp data
//           that begins with a GS1 Company Prefix (4 to 12 digits), so whose first
//           four characters are digits (where the part is all digits, there is nothing more to
//           check, and the word is left out), iban an IBAN (ISO 13616) with its check digits
//   Title   the data title
//
// The other rules of the General Specifications (the check character pair of the GMN,
// associations between AIs) are not checked.
#include "encoding/gs1_table.h"

namespace stripemark::encoding {

const char* const kApplicationIdentifiers = R"(
00        N2+N18                 -     csum                SSCC
01        N2+N14                 -     csum                GTIN
02        N2+N14                 -     csum                CONTENT
10        N2+X..20               FNC1  -                   BATCH/LOT
11        N2+N6                  -     yymmd0              PROD DATE
12        N2+N6                  -     yymmd0              DUE DATE
13        N2+N6                  -     yymmd0              PACK DATE
15        N2+N6                  -     yymmd0              BEST BEFORE or BEST BY
16        N2+N6                  -     yymmd0              SELL BY
17        N2+N6                  -     yymmd0              USE BY or EXPIRY
20        N2+N2                  -     -                   VARIANT
21        N2+X..20               FNC1  -                   SERIAL
22        N2+X..20               FNC1  -                   CPV
235       N3+X..28               FNC1  -                   TPX
240       N3+X..30               FNC1  -                   ADDITIONAL ID
241       N3+X..30               FNC1  -                   CUST. PART No.
242       N3+N..6                FNC1  -                   MTO VARIANT
243       N3+X..20               FNC1  -                   PCN
250       N3+X..30               FNC1  -                   SECONDARY SERIAL
251       N3+X..30               FNC1  -                   REF. TO SOURCE
253       N3+N13+[X..17]         FNC1  csum,-              GDTI
254       N3+X..20               FNC1  -                   GLN EXTENSION COMPONENT
255       N3+N13+[N..12]         FNC1  csum,-              GCN
30        N2+N..8                FNC1  -                   VAR. COUNT
3100-3105 N4+N6                  -     -                   NET WEIGHT (kg)
3110-3115 N4+N6                  -     -                   LENGTH (m)
3120-3125 N4+N6                  -     -                   WIDTH (m)
3130-3135 N4+N6                  -     -                   HEIGHT (m)
3140-3145 N4+N6                  -     -                   AREA (m²)
3150-3155 N4+N6                  -     -                   NET VOLUME (l)
3160-3165 N4+N6                  -     -                   NET VOLUME (m³)
3200-3205 N4+N6                  -     -                   NET WEIGHT (lb)
3210-3215 N4+N6                  -     -                   LENGTH (in)
3220-3225 N4+N6                  -     -                   LENGTH (ft)
3230-3235 N4+N6                  -     -                   LENGTH (yd)
3240-3245 N4+N6                  -     -                   WIDTH (in)
3250-3255 N4+N6                  -     -                   WIDTH (ft)
3260-3265 N4+N6                  -     -                   WIDTH (yd)
3270-3275 N4+N6                  -     -                   HEIGHT (in)
3280-3285 N4+N6                  -     -                   HEIGHT (ft)
3290-3295 N4+N6                  -     -                   HEIGHT (yd)
3300-3305 N4+N6                  -     -                   GROSS WEIGHT (kg)
3310-3315 N4+N6                  -     -                   LENGTH (m), log
3320-3325 N4+N6                  -     -                   WIDTH (m), log
3330-3335 N4+N6                  -     -                   HEIGHT (m), log
3340-3345 N4+N6                  -     -                   AREA (m²), log
3350-3355 N4+N6                  -     -                   VOLUME (l), log
3360-3365 N4+N6                  -     -                   VOLUME (m³), log
3370-3375 N4+N6                  -     -                   KG PER m²
3400-3405 N4+N6                  -     -                   GROSS WEIGHT (lb)
3410-3415 N4+N6                  -     -                   LENGTH (in), log
3420-3425 N4+N6                  -     -                   LENGTH (ft), log
3430-3435 N4+N6                  -     -                   LENGTH (yd), log
3440-3445 N4+N6                  -     -                   WIDTH (in), log
3450-3455 N4+N6                  -     -                   WIDTH (ft), log
3460-3465 N4+N6                  -     -                   WIDTH (yd), log
3470-3475 N4+N6                  -     -                   HEIGHT (in), log
3480-3485 N4+N6                  -     -                   HEIGHT (ft), log
3490-3495 N4+N6                  -     -                   HEIGHT (yd), log
3500-3505 N4+N6                  -     -                   AREA (in²)
3510-3515 N4+N6                  -     -                   AREA (ft²)
3520-3525 N4+N6                  -     -                   AREA (yd²)
3530-3535 N4+N6                  -     -                   AREA (in²), log
3540-3545 N4+N6                  -     -                   AREA (ft²), log
3550-3555 N4+N6                  -     -                   AREA (yd²), log
3560-3565 N4+N6                  -     -                   NET WEIGHT (t oz)
3570-3575 N4+N6                  -     -                   NET VOLUME (oz)
3600-3605 N4+N6                  -     -                   NET VOLUME (qt)
3610-3615 N4+N6                  -     -                   NET VOLUME (gal.)
3620-3625 N4+N6                  -     -                   VOLUME (qt), log
3630-3635 N4+N6                  -     -                   VOLUME (gal.), log
3640-3645 N4+N6                  -     -                   VOLUME (in³)
3650-3655 N4+N6                  -     -                   VOLUME (ft³)
3660-3665 N4+N6                  -     -                   VOLUME (yd³)
3670-3675 N4+N6                  -     -                   VOLUME (in³), log
3680-3685 N4+N6                  -     -                   VOLUME (ft³), log
3690-3695 N4+N6                  -     -                   VOLUME (yd³), log
37        N2+N..8                FNC1  -                   COUNT
3900-3909 N4+N..15               FNC1  -                   AMOUNT
3910-3919 N4+N3+N..15            FNC1  currency,-          AMOUNT
3920-3929 N4+N..15               FNC1  -                   PRICE
3930-3939 N4+N3+N..15            FNC1  currency,-          PRICE
3940-3943 N4+N4                  FNC1  -                   PRCNT OFF
3950-3955 N4+N6                  FNC1  -                   PRICE/UoM
400       N3+X..30               FNC1  -                   ORDER NUMBER
401       N3+X..30               FNC1  gcp                 GINC
402       N3+N17                 FNC1  csum                GSIN
403       N3+X..30               FNC1  -                   ROUTE
410       N3+N13                 -     csum                SHIP TO LOC
411       N3+N13                 -     csum                BILL TO
412       N3+N13                 -     csum                PURCHASE FROM
413       N3+N13                 -     csum                SHIP FOR LOC
414       N3+N13                 -     csum                LOC No.
415       N3+N13                 -     csum                PAY TO
416       N3+N13                 -     csum                PROD/SERV LOC
417       N3+N13                 -     csum                PARTY
420       N3+X..20               FNC1  -                   SHIP TO POST
421       N3+N3+X..9             FNC1  country,-           SHIP TO POST
422       N3+N3                  FNC1  country             ORIGIN
423       N3+N..15               FNC1  countries           COUNTRY - INITIAL PROCESS
424       N3+N3                  FNC1  country             COUNTRY - PROCESS
425       N3+N..15               FNC1  countries           COUNTRY - DISASSEMBLY
426       N3+N3                  FNC1  country             COUNTRY - FULL PROCESS
427       N3+X..3                FNC1  -                   ORIGIN SUBDIVISION
4300      N4+X..35               FNC1  -                   SHIP TO COMP
4301      N4+X..35               FNC1  -                   SHIP TO NAME
4302      N4+X..70               FNC1  -                   SHIP TO ADD1
4303      N4+X..70               FNC1  -                   SHIP TO ADD2
4304      N4+X..70               FNC1  -                   SHIP TO SUB
4305      N4+X..70               FNC1  -                   SHIP TO LOC
4306      N4+X..70               FNC1  -                   SHIP TO REG
4307      N4+X2                  FNC1  alpha2              SHIP TO COUNTRY
4308      N4+X..30               FNC1  -                   SHIP TO PHONE
4309      N4+N10+N10             FNC1  -,-                 SHIP TO GEO
4310      N4+X..35               FNC1  -                   RTN TO COMP
4311      N4+X..35               FNC1  -                   RTN TO NAME
4312      N4+X..70               FNC1  -                   RTN TO ADD1
4313      N4+X..70               FNC1  -                   RTN TO ADD2
4314      N4+X..70               FNC1  -                   RTN TO SUB
4315      N4+X..70               FNC1  -                   RTN TO LOC
4316      N4+X..70               FNC1  -                   RTN TO REG
4317      N4+X2                  FNC1  alpha2              RTN TO COUNTRY
4318      N4+X..20               FNC1  -                   RTN TO POST
4319      N4+X..30               FNC1  -                   RTN TO PHONE
4320      N4+X..35               FNC1  -                   SRV DESCRIPTION
4321      N4+N1                  FNC1  yesno               DANGEROUS GOODS
4322      N4+N1                  FNC1  yesno               AUTH TO LEAVE
4323      N4+N1                  FNC1  yesno               SIG REQUIRED
4324      N4+N6+N4               FNC1  yymmd0,hhmm         NOT BEF DEL DT
4325      N4+N6+N4               FNC1  yymmd0,hhmm         NOT AFT DEL DT
4326      N4+N6                  FNC1  yymmdd              REL DATE
4330      N4+N6+[X1]             FNC1  -,hyphen            MAX TEMP F.
4331      N4+N6+[X1]             FNC1  -,hyphen            MAX TEMP C.
4332      N4+N6+[X1]             FNC1  -,hyphen            MIN TEMP F.
4333      N4+N6+[X1]             FNC1  -,hyphen            MIN TEMP C.
7001      N4+N13                 FNC1  -                   NSN
7002      N4+X..30               FNC1  -                   MEAT CUT
7003      N4+N6+N4               FNC1  yymmdd,hhmm         EXPIRY TIME
7004      N4+N..4                FNC1  -                   ACTIVE POTENCY
7005      N4+X..12               FNC1  -                   CATCH AREA
7006      N4+N6                  FNC1  yymmdd              FIRST FREEZE DATE
7007      N4+N6+[N6]             FNC1  yymmdd,yymmdd       HARVEST DATE
7008      N4+X..3                FNC1  -                   AQUATIC SPECIES
7009      N4+X..10               FNC1  -                   FISHING GEAR TYPE
7010      N4+X..2                FNC1  -                   PROD METHOD
7011      N4+N6+[N4]             FNC1  yymmdd,hhmm         TEST BY DATE
7020      N4+X..20               FNC1  -                   REFURB LOT
7021      N4+X..20               FNC1  -                   FUNC STAT
7022      N4+X..20               FNC1  -                   REV STAT
7023      N4+X..30               FNC1  gcp                 GIAI - ASSEMBLY
7030-7039 N4+N3+X..27            FNC1  country999,-        PROCESSOR # s
7040      N4+N1+X3               FNC1  -,-                 UIC+EXT
710       N3+X..20               FNC1  -                   NHRN PZN
711       N3+X..20               FNC1  -                   NHRN CIP
712       N3+X..20               FNC1  -                   NHRN CN
713       N3+X..20               FNC1  -                   NHRN DRN
714       N3+X..20               FNC1  -                   NHRN AIM
715       N3+X..20               FNC1  -                   NHRN NDC
7230-7239 N4+X2+X..28            FNC1  -,-                 CERT # s
7240      N4+X..20               FNC1  -                   PROTOCOL
7241      N4+N2                  FNC1  -                   AIDC MEDIA TYPE
7242      N4+X..25               FNC1  -                   VCN
8001      N4+N14                 FNC1  -                   DIMENSIONS
8002      N4+X..20               FNC1  -                   CMT No.
8003      N4+N14+[X..16]         FNC1  csum,-              GRAI
8004      N4+X..30               FNC1  gcp                 GIAI
8005      N4+N6                  FNC1  -                   PRICE PER UNIT
8006      N4+N14+N2+N2           FNC1  csum,-,-            ITIP
8007      N4+X..34               FNC1  iban                IBAN
8008      N4+N8+[N..4]           FNC1  yymmddhh,-          PROD TIME
8009      N4+X..50               FNC1  -                   OPTSEN
8010      N4+Y..30               FNC1  gcp                 CPID
8011      N4+N..12               FNC1  -                   CPID SERIAL
8012      N4+X..20               FNC1  -                   VERSION
8013      N4+X..25               FNC1  gcp                 GMN
8017      N4+N18                 FNC1  csum                GSRN - PROVIDER
8018      N4+N18                 FNC1  csum                GSRN - RECIPIENT
8019      N4+N..10               FNC1  -                   SRIN
8020      N4+X..25               FNC1  -                   REF No.
8026      N4+N14+N2+N2           FNC1  csum,-,-            ITIP CONTENT
8030      N4+Z..90               FNC1  -                   DIGSIG
8110      N4+X..70               FNC1  -                   Coupon code (North American)
8111      N4+N4                  FNC1  -                   POINTS
8112      N4+X..70               FNC1  -                   Paperless coupon code (North American)
8200      N4+X..70               FNC1  -                   PRODUCT URL
90        N2+X..30               FNC1  -                   INTERNAL
91-99     N2+X..90               FNC1  -                   INTERNAL
)";

namespace {

// The countries of ISO 3166-1 (the numeric code and the alpha-2 code of each of its 249 entries),
// as the ISO 3166 Maintenance Agency publishes them; the numeric codes are the United Nations'
// M49 codes of the same countries.
constexpr CountryCode kCountries[] = {
    {"004", "AF"}, {"008", "AL"}, {"010", "AQ"}, {"012", "DZ"}, {"016", "AS"}, {"020", "AD"},
    {"024", "AO"}, {"028", "AG"}, {"031", "AZ"}, {"032", "AR"}, {"036", "AU"}, {"040", "AT"},
    {"044", "BS"}, {"048", "BH"}, {"050", "BD"}, {"051", "AM"}, {"052", "BB"}, {"056", "BE"},
    {"060", "BM"}, {"064", "BT"}, {"068", "BO"}, {"070", "BA"}, {"072", "BW"}, {"074", "BV"},
    {"076", "BR"}, {"084", "BZ"}, {"086", "IO"}, {"090", "SB"}, {"092", "VG"}, {"096", "BN"},
    {"100", "BG"}, {"104", "MM"}, {"108", "BI"}, {"112", "BY"}, {"116", "KH"}, {"120", "CM"},
    {"124", "CA"}, {"132", "CV"}, {"136", "KY"}, {"140", "CF"}, {"144", "LK"}, {"148", "TD"},
    {"152", "CL"}, {"156", "CN"}, {"158", "TW"}, {"162", "CX"}, {"166", "CC"}, {"170", "CO"},
    {"174", "KM"}, {"175", "YT"}, {"178", "CG"}, {"180", "CD"}, {"184", "CK"}, {"188", "CR"},
    {"191", "HR"}, {"192", "CU"}, {"196", "CY"}, {"203", "CZ"}, {"204", "BJ"}, {"208", "DK"},
    {"212", "DM"}, {"214", "DO"}, {"218", "EC"}, {"222", "SV"}, {"226", "GQ"}, {"231", "ET"},
    {"232", "ER"}, {"233", "EE"}, {"234", "FO"}, {"238", "FK"}, {"239", "GS"}, {"242", "FJ"},
    {"246", "FI"}, {"248", "AX"}, {"250", "FR"}, {"254", "GF"}, {"258", "PF"}, {"260", "TF"},
    {"262", "DJ"}, {"266", "GA"}, {"268", "GE"}, {"270", "GM"}, {"275", "PS"}, {"276", "DE"},
    {"288", "GH"}, {"292", "GI"}, {"296", "KI"}, {"300", "GR"}, {"304", "GL"}, {"308", "GD"},
    {"312", "GP"}, {"316", "GU"}, {"320", "GT"}, {"324", "GN"}, {"328", "GY"}, {"332", "HT"},
    {"334", "HM"}, {"336", "VA"}, {"340", "HN"}, {"344", "HK"}, {"348", "HU"}, {"352", "IS"},
    {"356", "IN"}, {"360", "ID"}, {"364", "IR"}, {"368", "IQ"}, {"372", "IE"}, {"376", "IL"},
    {"380", "IT"}, {"384", "CI"}, {"388", "JM"}, {"392", "JP"}, {"398", "KZ"}, {"400", "JO"},
    {"404", "KE"}, {"408", "KP"}, {"410", "KR"}, {"414", "KW"}, {"417", "KG"}, {"418", "LA"},
    {"422", "LB"}, {"426", "LS"}, {"428", "LV"}, {"430", "LR"}, {"434", "LY"}, {"438", "LI"},
    {"440", "LT"}, {"442", "LU"}, {"446", "MO"}, {"450", "MG"}, {"454", "MW"}, {"458", "MY"},
    {"462", "MV"}, {"466", "ML"}, {"470", "MT"}, {"474", "MQ"}, {"478", "MR"}, {"480", "MU"},
    {"484", "MX"}, {"492", "MC"}, {"496", "MN"}, {"498", "MD"}, {"499", "ME"}, {"500", "MS"},
    {"504", "MA"}, {"508", "MZ"}, {"512", "OM"}, {"516", "NA"}, {"520", "NR"}, {"524", "NP"},
    {"528", "NL"}, {"531", "CW"}, {"533", "AW"}, {"534", "SX"}, {"535", "BQ"}, {"540", "NC"},
    {"548", "VU"}, {"554", "NZ"}, {"558", "NI"}, {"562", "NE"}, {"566", "NG"}, {"570", "NU"},
    {"574", "NF"}, {"578", "NO"}, {"580", "MP"}, {"581", "UM"}, {"583", "FM"}, {"584", "MH"},
    {"585", "PW"}, {"586", "PK"}, {"591", "PA"}, {"598", "PG"}, {"600", "PY"}, {"604", "PE"},
    {"608", "PH"}, {"612", "PN"}, {"616", "PL"}, {"620", "PT"}, {"624", "GW"}, {"626", "TL"},
    {"630", "PR"}, {"634", "QA"}, {"638", "RE"}, {"642", "RO"}, {"643", "RU"}, {"646", "RW"},
    {"652", "BL"}, {"654", "SH"}, {"659", "KN"}, {"660", "AI"}, {"662", "LC"}, {"663", "MF"},
    {"666", "PM"}, {"670", "VC"}, {"674", "SM"}, {"678", "ST"}, {"682", "SA"}, {"686", "SN"},
    {"688", "RS"}, {"690", "SC"}, {"694", "SL"}, {"702", "SG"}, {"703", "SK"}, {"704", "VN"},
    {"705", "SI"}, {"706", "SO"}, {"710", "ZA"}, {"716", "ZW"}, {"724", "ES"}, {"728", "SS"},
    {"729", "SD"}, {"732", "EH"}, {"740", "SR"}, {"744", "SJ"}, {"748", "SZ"}, {"752", "SE"},
    {"756", "CH"}, {"760", "SY"}, {"762", "TJ"}, {"764", "TH"}, {"768", "TG"}, {"772", "TK"},
    {"776", "TO"}, {"780", "TT"}, {"784", "AE"}, {"788", "TN"}, {"792", "TR"}, {"795", "TM"},
    {"796", "TC"}, {"798", "TV"}, {"800", "UG"}, {"804", "UA"}, {"807", "MK"}, {"818", "EG"},
    {"826", "GB"}, {"831", "GG"}, {"832", "JE"}, {"833", "IM"}, {"834", "TZ"}, {"840", "US"},
    {"850", "VI"}, {"854", "BF"}, {"858", "UY"}, {"860", "UZ"}, {"862", "VE"}, {"876", "WF"},
    {"882", "WS"}, {"887", "YE"}, {"894", "ZM"}};

// The numeric codes of ISO 4217 List One (currencies and funds, and the codes of precious metals,
// testing and "no currency" that the list also holds), as its maintenance agency, SIX, publishes
// it in 2025.
constexpr std::string_view kCurrencies[] = {
    "008", "012", "032", "036", "044", "048", "050", "051", "052", "060", "064", "068", "072",
    "084", "090", "096", "104", "108", "116", "124", "132", "136", "144", "152", "156", "170",
    "174", "188", "192", "203", "208", "214", "222", "230", "232", "238", "242", "262", "270",
    "292", "320", "324", "328", "332", "340", "344", "348", "352", "356", "360", "364", "368",
    "376", "388", "392", "398", "400", "404", "408", "410", "414", "417", "418", "422", "426",
    "430", "434", "446", "454", "458", "462", "480", "484", "496", "498", "504", "512", "516",
    "524", "532", "533", "548", "554", "558", "566", "578", "586", "590", "598", "600", "604",
    "608", "634", "643", "646", "654", "682", "690", "694", "702", "704", "706", "710", "728",
    "748", "752", "756", "760", "764", "776", "780", "784", "788", "800", "807", "818", "826",
    "834", "840", "858", "860", "882", "886", "901", "924", "925", "926", "927", "928", "929",
    "930", "931", "933", "934", "936", "938", "940", "941", "943", "944", "946", "947", "948",
    "949", "950", "951", "952", "953", "955", "956", "957", "958", "959", "960", "961", "962",
    "963", "964", "965", "967", "968", "969", "970", "971", "972", "973", "975", "976", "977",
    "978", "979", "980", "981", "984", "985", "986", "990", "994", "997", "999"};

}  // namespace

const std::span<const CountryCode> kCountryCodes(kCountries);
const std::span<const std::string_view> kCurrencyCodes(kCurrencies);

}  // namespace stripemark::encoding
