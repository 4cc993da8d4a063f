// A stand-in host activity for the JNI bridge test: some methods present,
// some missing, every call recorded so the test can check arguments.
import java.util.ArrayList;
import java.util.List;

public class TestHostActivity {
    public static TestHostActivity instance = new TestHostActivity();
    public static List<String> calls = new ArrayList<>();

    public static Object cppCall_logsth() { return instance; }

    public static native void nativeSplashFinishCallback();

    public void playSplashVideoJNI() { calls.add("playSplashVideoJNI"); }
    public void moveYoutubeJni(String link) { calls.add("moveYoutubeJni:" + link); }
    public void moveAppStoreJNI(String pkg) { calls.add("moveAppStoreJNI:" + pkg); }
    public boolean isWifiConnectedJNI() { calls.add("isWifiConnectedJNI"); return true; }
    public int getVersionCodeJni() { calls.add("getVersionCodeJni"); return 42; }
    public void initBannerJNI(int v) { calls.add("initBannerJNI:" + v); }
    public void showWebViewJNI(String url) { calls.add("showWebViewJNI:" + url); }
    // What getPackageID answers; the test sets it to odd strings (lone surrogates) as well.
    public static String packageId = "com.example.\uD55C\uAE00.\uD83D\uDE00";
    public String getPackageID() { calls.add("getPackageID"); return packageId; }
    // A method that throws: the bridge must clear the exception and go on.
    public void forceUpdateAppJNI() { calls.add("forceUpdateAppJNI"); throw new RuntimeException("boom"); }
    // Wrong signature on purpose: initInterstitialJNI(I)V is looked up, this one must not match.
    public void initInterstitialJNI(String wrong) { calls.add("initInterstitialJNI-wrong"); }
    // Missing on purpose: stopMusicJni, isNetWorkConnectedJNI.

    public static String takeCalls() {
        String joined = String.join("|", calls);
        calls.clear();
        return joined;
    }

    /// Calls the native entry from a Java thread, as a host's video player would.
    public static void finishSplashFromThread() throws InterruptedException {
        Thread t = new Thread(() -> nativeSplashFinishCallback());
        t.start();
        t.join();
    }
}
