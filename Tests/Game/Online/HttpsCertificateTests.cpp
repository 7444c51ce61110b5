/*
 * Checks how the installed server certificate check decides, by setting it through
 * SetServerCertificateCheck and then asking CheckServerCertificate with chosen policy errors. The
 * installed check is shared state that outlives a test, so the fixture notes it before each test
 * and puts it back afterwards. One test lets the component replace a check that is already there;
 * the other clears the check and looks at the plain verdict.
 */
#include "Game/Online/MonoHttpsWorkaround.h"
#include "Platform/ScriptRuntime/System/ServerCertificateCheck.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using Game::Online::MonoHttpsWorkaround;
using System::Net::SslPolicyErrors;

class HttpsCertificateTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_Before = System::Net::GetServerCertificateCheck();
    }
    void TearDown() override
    {
        System::Net::SetServerCertificateCheck(m_Before);
        FrameworkTest::TearDown();
    }

    System::Net::ServerCertificateCheck m_Before = nullptr;
};

bool AcceptEverything(std::string_view, SslPolicyErrors)
{
    return true;
}

// Once the component is awake the runtime's check is its own, whatever was installed before, and
// only a certificate that validation passed gets through.
TEST_F(HttpsCertificateTest, TheWorkaroundAcceptsOnlyWhatValidationPassed)
{
    // A check that accepts everything goes in first, so the refusals below can only come from the
    // component having replaced it.
    System::Net::SetServerCertificateCheck(&AcceptEverything);
    AddScript<MonoHttpsWorkaround>(MakeGameObject("Workarounds"));
    EXPECT_EQ(System::Net::GetServerCertificateCheck(), &MonoHttpsWorkaround::AcceptServerCertificate);
    struct Case
    {
        SslPolicyErrors errors;
        bool accepted;
    } const cases[] = {
        {SslPolicyErrors::None, true},
        {SslPolicyErrors::RemoteCertificateChainErrors, false},
        {SslPolicyErrors::RemoteCertificateNameMismatch, false},
        {SslPolicyErrors::RemoteCertificateNotAvailable, false},
        {SslPolicyErrors::RemoteCertificateChainErrors | SslPolicyErrors::RemoteCertificateNameMismatch, false},
    };
    // The last case combines two flags, which catches a check that compares the errors with single
    // values only.
    for (const Case& c : cases)
        EXPECT_EQ(System::Net::CheckServerCertificate("example.org", c.errors), c.accepted)
            << static_cast<int>(c.errors);
}

TEST_F(HttpsCertificateTest, WithoutACheckValidationAloneDecides)
{
    System::Net::SetServerCertificateCheck(nullptr);
    EXPECT_TRUE(System::Net::CheckServerCertificate("example.org", SslPolicyErrors::None));
    EXPECT_FALSE(System::Net::CheckServerCertificate("example.org", SslPolicyErrors::RemoteCertificateChainErrors));
}
} // namespace
