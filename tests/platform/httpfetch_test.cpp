// The fetcher against the tests' own server on 127.0.0.1, on redirects: as many as the limit are followed,
// the next fetch asks with the final response's validators (so an unchanged file costs a 304), and
// one redirect more is a failure with its reason.
#include "platform/httpfetch.h"
#include "support/broadcastserver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kGame = "[White \"Alpha, Ann\"]\n[Black \"Beta, Bob\"]\n\n1. e4 e5 2. Nf3 *\n";

CHttpFetcher::Outcome FetchOnce(CHttpFetcher& fetcher, std::string& body, std::string& problem)
{
    return fetcher.Fetch([] { return false; }, [](const std::string&) {}, body, problem);
}

TEST(HttpFetchTest, FollowsRedirectsUpToTheLimitAndKeepsTheFinalValidators)
{
    BroadcastServer server;
    server.Answer("redirect " + std::to_string(CHttpFetcher::kMaxRedirects), kGame);
    CHttpFetcher fetcher(server.Url());
    std::string body;
    std::string problem;
    EXPECT_EQ(FetchOnce(fetcher, body, problem), CHttpFetcher::Outcome::kChanged) << problem;
    EXPECT_EQ(body, kGame);
    EXPECT_EQ(server.Answers("redirect"), static_cast<size_t>(CHttpFetcher::kMaxRedirects));

    // Asked again, with the final response's ETag (each redirect had one of its own) through the same
    // redirects: the unchanged file costs a 304.
    EXPECT_EQ(FetchOnce(fetcher, body, problem), CHttpFetcher::Outcome::kUnchanged) << problem;
    EXPECT_EQ(server.Answers("304"), 1u);
    EXPECT_EQ(server.Answers("serve"), 1u);
}

TEST(HttpFetchTest, OneRedirectPastTheLimitIsAFailure)
{
    BroadcastServer server;
    server.Answer("redirect " + std::to_string(CHttpFetcher::kMaxRedirects + 1), kGame);
    CHttpFetcher fetcher(server.Url());
    std::string body;
    std::string problem;
    EXPECT_EQ(FetchOnce(fetcher, body, problem), CHttpFetcher::Outcome::kFailed);
    EXPECT_NE(problem.find("redirects"), std::string::npos) << problem;
    EXPECT_EQ(server.Answers("serve"), 0u);
}

}  // namespace
