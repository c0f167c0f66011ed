# The property lists of the iOS app: Info.plist (development builds also
# allow plain HTTP to one outside domain) and the entitlements. Values are
# put in with placeholders the wizard replaces, XML-escaped.
module IOSWizardPlists
  EXCEPTION_DOMAIN = "halvane.example"

  # Always landscape-right; the rule by the logical size is kept for a game that wants it.
  def orientation
    $tarvik.logical_width > $tarvik.logical_height ? "UIInterfaceOrientationLandscapeRight" : "UIInterfaceOrientationPortrait"
  end

  def plist(body)
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" \
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n" \
    "<plist version=\"1.0\">\n" + body + "</plist>\n"
  end

  def entitlements_template
    second = @production ? "beta-reports-active" : "get-task-allow"
    plist("        <dict>\n" \
          "                <key>application-identifier</key>\n" \
          "                <string>:app_id</string>\n" \
          "                <key>#{second}</key>\n" \
          "                <true/>\n" \
          "        </dict>\n")
  end

  def info_plist_template(development)
    out = []
    dict = lambda do |depth, pairs|
      pad = " " * (8 * depth)
      out << "#{pad}<dict>"
      pairs.each do |key, value|
        out << "#{pad}        <key>#{key}</key>"
        plist_value(out, depth + 1, value, dict)
      end
      out << "#{pad}</dict>"
    end
    pairs = []
    if development
      pairs << ["NSAppTransportSecurity",
                { "NSAllowsArbitraryLoads" => true,
                  "NSExceptionDomains" => { EXCEPTION_DOMAIN => { "NSExceptionAllowsInsecureHTTPLoads" => true,
                                                                   "NSIncludesSubdomains" => true } } }]
    end
    icons = ["AppIcon60x60"]
    pairs += [["BuildMachineOSBuild", "20D91"], ["CFBundleDevelopmentRegion", "en"],
              ["CFBundleDisplayName", ":app_name"], ["CFBundleExecutable", ":app_name"],
              ["CFBundleIconFiles", icons],
              ["CFBundleIcons", { "CFBundlePrimaryIcon" => { "CFBundleIconFiles" => icons,
                                                             "CFBundleIconName" => "AppIcon" } }],
              ["CFBundleIcons~ipad", { "CFBundlePrimaryIcon" => { "CFBundleIconFiles" => ["AppIcon60x60", "AppIcon76x76", "AppIcon83.5x83.5"],
                                                                  "CFBundleIconName" => "AppIcon" } }],
              ["CFBundleIdentifier", ":app_id"], ["CFBundleInfoDictionaryVersion", ":app_version"],
              ["CFBundleName", ":app_name"], ["CFBundlePackageType", "APPL"],
              ["CFBundleShortVersionString", ":app_version"], ["CFBundleSignature", "????"],
              ["CFBundleSupportedPlatforms", ["iPhoneOS"]], ["CFBundleVersion", ":app_version"],
              ["DTCompiler", "com.apple.compilers.llvm.clang.1_0"], ["DTPlatformBuild", "18D46"],
              ["DTPlatformName", "iphoneos"], ["DTPlatformVersion", "14.4"], ["DTSDKBuild", "18D46"],
              ["DTSDKName", "iphoneos14.4"], ["DTXcode", "0124"], ["DTXcodeBuild", "12D4e"],
              ["MinimumOSVersion", "14.4"], ["UIAppFonts", []], ["UIBackgroundModes", []], ["UIDeviceFamily", [1, 2]],
              ["UILaunchImages", [["Default-568h@2x", "{320, 568}"], ["Default-667h@2x", "{375, 667}"],
                                  ["Default-736h@3x", "{414, 736}"]].map do |name, size|
                                   { "UILaunchImageMinimumOSVersion" => "7.0", "UILaunchImageName" => name,
                                     "UILaunchImageOrientation" => "Portrait", "UILaunchImageSize" => size }
                                 end],
              ["UILaunchStoryboardName", "SimpleSplash"], ["UIRequiredDeviceCapabilities", ["arm64"]],
              ["UIRequiresFullScreen", true], ["UIStatusBarStyle", "UIStatusBarStyleDefault"],
              ["UISupportedInterfaceOrientations", ["UIInterfaceOrientationLandscapeRight"]]]
    dict.call(1, pairs)
    plist(out.join("\n") + "\n")
  end

  def plist_value(out, depth, value, dict)
    pad = " " * (8 * depth)
    case value
    when true then out << "#{pad}<true/>"
    when false then out << "#{pad}<false/>"
    when Integer then out << "#{pad}<integer>#{value}</integer>"
    when Hash then dict.call(depth, value.to_a)
    when Array
      out << "#{pad}<array>"
      value.each { |item| plist_value(out, depth + 1, item, dict) }
      out << "#{pad}</array>"
    else out << "#{pad}<string>#{value}</string>"
    end
  end
end
