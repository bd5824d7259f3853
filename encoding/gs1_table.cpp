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
//           month's end), hhmm a time, yymmddhh a date and an hour, hyphen the character '-'
//   Title   the data title
//
// The other rules of the General Specifications (country and currency codes, IBAN, associations
// between AIs) are not checked.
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
3910-3919 N4+N3+N..15            FNC1  -,-                 AMOUNT
3920-3929 N4+N..15               FNC1  -                   PRICE
3930-3939 N4+N3+N..15            FNC1  -,-                 PRICE
3940-3943 N4+N4                  FNC1  -                   PRCNT OFF
3950-3955 N4+N6                  FNC1  -                   PRICE/UoM
400       N3+X..30               FNC1  -                   ORDER NUMBER
401       N3+X..30               FNC1  -                   GINC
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
421       N3+N3+X..9             FNC1  -,-                 SHIP TO POST
422       N3+N3                  FNC1  -                   ORIGIN
423       N3+N..15               FNC1  -                   COUNTRY - INITIAL PROCESS
424       N3+N3                  FNC1  -                   COUNTRY - PROCESS
425       N3+N..15               FNC1  -                   COUNTRY - DISASSEMBLY
426       N3+N3                  FNC1  -                   COUNTRY - FULL PROCESS
427       N3+X..3                FNC1  -                   ORIGIN SUBDIVISION
4300      N4+X..35               FNC1  -                   SHIP TO COMP
4301      N4+X..35               FNC1  -                   SHIP TO NAME
4302      N4+X..70               FNC1  -                   SHIP TO ADD1
4303      N4+X..70               FNC1  -                   SHIP TO ADD2
4304      N4+X..70               FNC1  -                   SHIP TO SUB
4305      N4+X..70               FNC1  -                   SHIP TO LOC
4306      N4+X..70               FNC1  -                   SHIP TO REG
4307      N4+X2                  FNC1  -                   SHIP TO COUNTRY
4308      N4+X..30               FNC1  -                   SHIP TO PHONE
4309      N4+N10+N10             FNC1  -,-                 SHIP TO GEO
4310      N4+X..35               FNC1  -                   RTN TO COMP
4311      N4+X..35               FNC1  -                   RTN TO NAME
4312      N4+X..70               FNC1  -                   RTN TO ADD1
4313      N4+X..70               FNC1  -                   RTN TO ADD2
4314      N4+X..70               FNC1  -                   RTN TO SUB
4315      N4+X..70               FNC1  -                   RTN TO LOC
4316      N4+X..70               FNC1  -                   RTN TO REG
4317      N4+X2                  FNC1  -                   RTN TO COUNTRY
4318      N4+X..20               FNC1  -                   RTN TO POST
4319      N4+X..30               FNC1  -                   RTN TO PHONE
4320      N4+X..35               FNC1  -                   SRV DESCRIPTION
4321      N4+N1                  FNC1  -                   DANGEROUS GOODS
4322      N4+N1                  FNC1  -                   AUTH TO LEAVE
4323      N4+N1                  FNC1  -                   SIG REQUIRED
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
7023      N4+X..30               FNC1  -                   GIAI - ASSEMBLY
7030-7039 N4+N3+X..27            FNC1  -,-                 PROCESSOR # s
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
8004      N4+X..30               FNC1  -                   GIAI
8005      N4+N6                  FNC1  -                   PRICE PER UNIT
8006      N4+N14+N2+N2           FNC1  csum,-,-            ITIP
8007      N4+X..34               FNC1  -                   IBAN
8008      N4+N8+[N..4]           FNC1  yymmddhh,-          PROD TIME
8009      N4+X..50               FNC1  -                   OPTSEN
8010      N4+Y..30               FNC1  -                   CPID
8011      N4+N..12               FNC1  -                   CPID SERIAL
8012      N4+X..20               FNC1  -                   VERSION
8013      N4+X..25               FNC1  -                   GMN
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

}  // namespace stripemark::encoding
