/*
 * Compares featureValueName() with fixed digests for 0 and 1, then checks the form of three names:
 * forty characters, lower-case hex digits only. Names for 0 and 1 must differ.
 */
#include <gtest/gtest.h>

#include "FeatureValueName_EFK.h"

using ZT::EFK::APP::featureValueName;

TEST(FeatureValueName, IsTheSha1OfTheStatedTextInLowerCaseHex) {
    // printf 'com.velmoraaudioworks.feature.1' | sha1sum
    EXPECT_EQ(featureValueName(1), "bb1143abecd9db5990714551a5421e5c9504d057");
    EXPECT_EQ(featureValueName(0), "92e7bfb3664e6ed72d6022d7cf145d42b7df3925");
    for (int n : {0, 1, 17}) {
        const std::string name = featureValueName(n);
        EXPECT_EQ(name.size(), 40u);
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    EXPECT_NE(featureValueName(0), featureValueName(1));
}
