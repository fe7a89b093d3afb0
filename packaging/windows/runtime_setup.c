/* The installers' runtime step, run when no per-machine WebView2 runtime is registered: the MSI
   runs it as a custom action (InstallWebViewRuntime), the NSIS installer calls
   install_webview_runtime through its System plug-in. It downloads Microsoft's Evergreen
   bootstrapper over HTTPS with the system's own downloader (urlmon, on WinINet) into a new folder
   that only the system, the administrators and the installing account may enter, with a name
   nobody can guess; opens the file shared for reading only, so that nobody can replace or delete
   it until the bootstrapper has ended; verifies it through that handle: WinVerifyTrust must accept
   its Authenticode signature with revocation checked over the whole chain, the chain must end in
   Microsoft's root (the tests' own builds put their test root in its place) and the signer must
   be Microsoft Corporation by organisation and common name; and only then runs it silently, still
   held. A failure is told in French, with what to do, to the user (or the log, when silent). */
#include <windows.h>
/* after windows.h, which they build on */
#include <bcrypt.h>
#include <msi.h>
#include <msiquery.h>
#include <sddl.h>
#include <softpub.h>
#include <stdio.h>
#include <string.h>
#include <urlmon.h>
#include <wchar.h>
#include <wintrust.h>

#ifdef OSTRELIA_TEST_SIGNING_ROOT
/* TEST_SIGNING_ROOT[]: the DER bytes of the tests' root, which stands in for Microsoft's. */
#include "test_signing_root.h"
#endif

static const wchar_t BOOTSTRAPPER_URL[] = L"https://go.microsoft.com/fwlink/p/?LinkId=2124703";
static const wchar_t BOOTSTRAPPER_NAME[] = L"MicrosoftEdgeWebview2Setup.exe";
static const wchar_t EXPECTED_SIGNER[] = L"Microsoft Corporation";
static const wchar_t MANUAL_RUNTIME[] =
    L"Vous pouvez aussi installer vous-même le runtime (« Evergreen Bootstrapper » ou "
    L"« Evergreen Standalone Installer ») depuis "
    L"https://developer.microsoft.com/microsoft-edge/webview2/, puis relancer l'installation.";
static const DWORD CHAIN_DISTRUST =
    CERT_TRUST_IS_REVOKED | CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_UNTRUSTED_ROOT |
    CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_NOT_TIME_VALID |
    CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;

enum { WHY_SIZE = 1024 };

/* How the step ended; the installers' documented statuses follow these. */
enum Outcome {
    RUNTIME_INSTALLED = 0,
    DOWNLOAD_FAILED = 1,
    FILE_REFUSED = 2,
    BOOTSTRAPPER_FAILED = 3,
    NO_FOLDER = 4,
};

/* The bootstrapper's file: its own folder, its path, and the handle that holds it. */
typedef struct {
    wchar_t folder[MAX_PATH];
    wchar_t path[MAX_PATH];
    HANDLE held;
} Download;

/* 1 when the chain ends in the root these installers trust: Microsoft's, as the system's
   Microsoft-root chain policy knows it (its code-signing roots included), or, in the tests' own
   installer builds, their test root in its place and nothing else. */
static int chain_ends_in_trusted_root(const CERT_CHAIN_CONTEXT* chain) {
    if (chain->cChain != 1 || chain->rgpChain[0]->cElement < 2) return 0;
#ifdef OSTRELIA_TEST_SIGNING_ROOT
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    const CERT_CONTEXT* root = simple->rgpElement[simple->cElement - 1]->pCertContext;
    return root->cbCertEncoded == sizeof TEST_SIGNING_ROOT &&
           memcmp(root->pbCertEncoded, TEST_SIGNING_ROOT, sizeof TEST_SIGNING_ROOT) == 0;
#else
    CERT_CHAIN_POLICY_PARA para;
    ZeroMemory(&para, sizeof para);
    para.cbSize = sizeof para;
    para.dwFlags = MICROSOFT_ROOT_CERT_CHAIN_POLICY_CHECK_APPLICATION_ROOT_FLAG;
    CERT_CHAIN_POLICY_STATUS status;
    ZeroMemory(&status, sizeof status);
    status.cbSize = sizeof status;
    return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_MICROSOFT_ROOT, chain, &para,
                                            &status) &&
           status.dwError == 0;
#endif
}

/* 1 when no certificate of the chain below its root is revoked, each asked of its issuer's
   revocation list or responder (WinVerifyTrust was asked the same; this asks again, so that an
   engine that skips the question still refuses a revoked or unanswerable certificate). */
static int chain_unrevoked(const CERT_CHAIN_CONTEXT* chain, wchar_t* why) {
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    for (DWORD i = 0; i + 1 < simple->cElement; ++i) {
        const CERT_CONTEXT* certificate = simple->rgpElement[i]->pCertContext;
        CERT_REVOCATION_PARA para;
        ZeroMemory(&para, sizeof para);
        para.cbSize = sizeof para;
        para.pIssuerCert = simple->rgpElement[i + 1]->pCertContext;
        CERT_REVOCATION_STATUS status;
        ZeroMemory(&status, sizeof status);
        status.cbSize = sizeof status;
        void* context = (void*)certificate;
        if (!CertVerifyRevocation(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                  CERT_CONTEXT_REVOCATION_TYPE, 1, &context, 0, &para, &status)) {
            swprintf(why, WHY_SIZE,
                     L"certificat révoqué ou dont la révocation est invérifiable "
                     L"(0x%08lX)",
                     status.dwError);
            return 0;
        }
    }
    return 1;
}

/* 1 when the subject's first attribute of that kind is exactly the expected signer. */
static int subject_names_signer(const CERT_CONTEXT* certificate, const char* attribute,
                                wchar_t* found, DWORD size) {
    found[0] = L'\0';
    CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, (void*)attribute, found, size);
    return wcscmp(found, EXPECTED_SIGNER) == 0;
}

/* 1 when the signer's chain is whole, unrevoked and Microsoft's, and the signer is Microsoft
   Corporation by organisation and common name. */
static int signer_accepted(const WINTRUST_DATA* data, wchar_t* why) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data->hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer =
        provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : NULL;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : NULL;
    if (!signer || !signer->pChainContext || !certificate || !certificate->pCert) {
        swprintf(why, WHY_SIZE, L"signataire introuvable");
        return 0;
    }
    const DWORD status = signer->pChainContext->TrustStatus.dwErrorStatus;
    if (status & CHAIN_DISTRUST) {
        swprintf(why, WHY_SIZE, L"chaîne de certificats non approuvée (0x%08lX)", status);
        return 0;
    }
    if (!chain_ends_in_trusted_root(signer->pChainContext)) {
        swprintf(why, WHY_SIZE, L"certificat qui ne remonte pas à une racine de Microsoft");
        return 0;
    }
    if (!chain_unrevoked(signer->pChainContext, why)) return 0;
    wchar_t organisation[256], common_name[256];
    if (!subject_names_signer(certificate->pCert, szOID_ORGANIZATION_NAME, organisation, 256) ||
        !subject_names_signer(certificate->pCert, szOID_COMMON_NAME, common_name, 256)) {
        swprintf(why, WHY_SIZE, L"signataire inattendu (O=« %ls », CN=« %ls »)", organisation,
                 common_name);
        return 0;
    }
    return 1;
}

/* Verifies the file through the handle that holds it. */
static int signature_accepted(const Download* download, wchar_t* why) {
    WINTRUST_FILE_INFO file = {sizeof file, download->path, download->held, NULL};
    WINTRUST_DATA data;
    ZeroMemory(&data, sizeof data);
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    /* Every certificate but the root, which is checked by identity instead. */
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG status = WinVerifyTrust(INVALID_HANDLE_VALUE, &action, &data);
    int accepted = 0;
    if (status != ERROR_SUCCESS) {
        swprintf(why, WHY_SIZE, L"signature Authenticode refusée (0x%08lX)", status);
    } else {
        accepted = signer_accepted(&data, why);
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(INVALID_HANDLE_VALUE, &action, &data);
    return accepted;
}

/* The access list of the folder: full control for the system, the administrators and this
   process's account (the installing one; the system itself for the MSI), nothing inherited from
   the temporary folder, so no other account can add, change or delete a file in it. */
static int own_folder_security(SECURITY_ATTRIBUTES* attributes) {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return 0;
    BYTE buffer[256];
    DWORD size = 0;
    wchar_t* account = NULL;
    int made = 0;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
        ConvertSidToStringSidW(((TOKEN_USER*)buffer)->User.Sid, &account)) {
        wchar_t sddl[256];
        swprintf(sddl, 256, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;%ls)", account);
        made = ConvertStringSecurityDescriptorToSecurityDescriptorW(
            sddl, SDDL_REVISION_1, &attributes->lpSecurityDescriptor, NULL);
        LocalFree(account);
    }
    CloseHandle(token);
    attributes->nLength = sizeof *attributes;
    attributes->bInheritHandle = FALSE;
    return made;
}

/* A new folder under the temporary folder with a random name, made by this run with its own
   access list (never one that already exists). */
static int make_own_folder(Download* download) {
    wchar_t temp[MAX_PATH];
    SECURITY_ATTRIBUTES attributes;
    if (!GetTempPathW(MAX_PATH, temp) || !own_folder_security(&attributes)) return 0;
    int made = 0;
    for (int attempt = 0; attempt < 8 && !made; ++attempt) {
        unsigned char random[16];
        if (BCryptGenRandom(NULL, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
            break;
        }
        wchar_t name[2 * sizeof random + 1];
        for (size_t i = 0; i < sizeof random; ++i) swprintf(name + 2 * i, 3, L"%02x", random[i]);
        swprintf(download->folder, MAX_PATH, L"%lsostrelia-%ls", temp, name);
        made = CreateDirectoryW(download->folder, &attributes);
    }
    LocalFree(attributes.lpSecurityDescriptor);
    return made &&
           swprintf(download->path, MAX_PATH, L"%ls\\%ls", download->folder, BOOTSTRAPPER_NAME) > 0;
}

/* 1 when the file starts as a Windows program does: what came is not an error page, a captive
   portal's page or nothing at all, which are a failed download, not a forged file. */
static int looks_like_a_program(HANDLE file) {
    char start[2] = {0, 0};
    DWORD got = 0;
    int program = ReadFile(file, start, sizeof start, &got, NULL) && got == sizeof start &&
                  start[0] == 'M' && start[1] == 'Z';
    SetFilePointer(file, 0, NULL, FILE_BEGIN);
    return program;
}

static DWORD run_silently(const wchar_t* path) {
    wchar_t command[MAX_PATH + 32];
    swprintf(command, sizeof command / sizeof command[0], L"\"%ls\" /silent /install", path);
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(path, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        return GetLastError() ? GetLastError() : 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

/* Downloads, holds, verifies and runs; `detail` says what went wrong. */
static enum Outcome install_runtime(wchar_t* detail) {
    Download download = {L"", L"", INVALID_HANDLE_VALUE};
    if (!make_own_folder(&download)) {
        swprintf(detail, WHY_SIZE, L"aucun dossier temporaire (erreur %lu)", GetLastError());
        return NO_FOLDER;
    }
    enum Outcome outcome = DOWNLOAD_FAILED;
    HRESULT downloaded = URLDownloadToFileW(NULL, BOOTSTRAPPER_URL, download.path, 0, NULL);
    if (FAILED(downloaded)) {
        swprintf(detail, WHY_SIZE, L"0x%08lX", (unsigned long)downloaded);
    } else {
        download.held =
            CreateFileW(download.path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        if (download.held == INVALID_HANDLE_VALUE) {
            swprintf(detail, WHY_SIZE, L"fichier téléchargé illisible (erreur %lu)",
                     GetLastError());
        } else if (!looks_like_a_program(download.held)) {
            swprintf(detail, WHY_SIZE, L"la réponse reçue n'est pas un programme");
        } else if (!signature_accepted(&download, detail)) {
            outcome = FILE_REFUSED;
        } else {
            DWORD code = run_silently(download.path);
            outcome = code == 0 ? RUNTIME_INSTALLED : BOOTSTRAPPER_FAILED;
            swprintf(detail, WHY_SIZE, L"%lu", code);
        }
    }
    if (download.held != INVALID_HANDLE_VALUE) CloseHandle(download.held);
    DeleteFileW(download.path);
    RemoveDirectoryW(download.folder);
    return outcome;
}

/* What the user reads when the step fails: what happened and what to do. */
static void explain(enum Outcome outcome, const wchar_t* detail, wchar_t* text, size_t size) {
    switch (outcome) {
        case DOWNLOAD_FAILED:
            swprintf(text, size,
                     L"Le runtime Microsoft Edge WebView2, dont le jeu a besoin, n'a pas pu être "
                     L"téléchargé (%ls) : vérifiez votre connexion à Internet, puis relancez "
                     L"l'installation. %ls",
                     detail, MANUAL_RUNTIME);
            break;
        case FILE_REFUSED:
            swprintf(
                text, size,
                L"Le fichier téléchargé pour installer le runtime Microsoft Edge WebView2 n'est "
                L"pas l'installateur signé de Microsoft (%ls) ; il n'a pas été lancé. "
                L"Relancez l'installation plus tard. %ls",
                detail, MANUAL_RUNTIME);
            break;
        case BOOTSTRAPPER_FAILED:
            swprintf(text, size,
                     L"L'installateur du runtime Microsoft Edge WebView2 a échoué (code %ls) : "
                     L"vérifiez votre connexion à Internet, puis relancez l'installation. %ls",
                     detail, MANUAL_RUNTIME);
            break;
        default:
            swprintf(text, size,
                     L"Le runtime Microsoft Edge WebView2 n'a pas pu être installé (%ls). %ls",
                     detail, MANUAL_RUNTIME);
            break;
    }
}

/* For the NSIS installer: the outcome (0 when the runtime is installed) and, on failure, the
   message for the user in `text` (`size` characters). */
__declspec(dllexport) int __stdcall install_webview_runtime(wchar_t* text, int size) {
    wchar_t detail[WHY_SIZE] = L"";
    enum Outcome outcome = install_runtime(detail);
    if (size > 0) text[0] = L'\0';
    if (outcome != RUNTIME_INSTALLED && size > 0) explain(outcome, detail, text, (size_t)size);
    return (int)outcome;
}

/* For the MSI: fails the installation, which Windows Installer then rolls back, after showing the
   message (or logging it, when silent) under the product's name. */
__declspec(dllexport) UINT __stdcall InstallWebViewRuntime(MSIHANDLE install) {
    wchar_t detail[WHY_SIZE] = L"", text[2 * WHY_SIZE];
    enum Outcome outcome = install_runtime(detail);
    if (outcome == RUNTIME_INSTALLED) return ERROR_SUCCESS;
    explain(outcome, detail, text, sizeof text / sizeof text[0]);
    MSIHANDLE record = MsiCreateRecord(1);
    MsiRecordSetStringW(record, 0, L"[1]");
    MsiRecordSetStringW(record, 1, text);
    MsiProcessMessage(install, (INSTALLMESSAGE)(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR),
                      record);
    MsiCloseHandle(record);
    return ERROR_INSTALL_FAILURE;
}
